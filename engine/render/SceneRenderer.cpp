/*
 * Turns a camera's view of its scene into a picture in a render target. Render collects the
 * camera's active effects and, when there are none, lets DrawScene draw straight into the target;
 * otherwise the scene goes into a temporary that the effects pass along. DrawScene gathers frame
 * constants and the light, has Prepare bring each renderer's geometry to the GPU, sorts the
 * resulting items and hands them to the draw pass. The item list and the effect lists are members
 * shared by all calls, so nested calls depend on the depth counter.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderLists.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ResolvedMaterial.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/gl/DrawPass.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/GpuMesh.h"
#include "engine/render/gl/GpuSkin.h"

namespace engine {

namespace {

// Queues above this are transparent and drawn back to front.
constexpr int kTransparentQueue = 2500;

// Destroyed, but not freed yet (a scene may spread the freeing over frames): still listed, and its
// parents may already be freed, so nothing of its tree is looked at.
bool Destroyed(const Component& c) { return c.liveness()->object == nullptr; }

}  // namespace

SceneRenderer& SceneRenderer::Instance() {
  static SceneRenderer renderer;
  return renderer;
}

Result<void> SceneRenderer::Render(const Camera& camera, RenderTexture& target) {
  if (auto gl = GlContext::Acquire(); !gl) return Fail(gl.error());
  if (effects_.size() <= depth_) effects_.resize(depth_ + 1);
  std::vector<ImageEffect*>& effects = effects_[depth_];
  effects.clear();
  camera.gameObject().GetComponents(effects);
  effects.erase(std::remove_if(effects.begin(), effects.end(), [](ImageEffect* e) { return !e->isActiveAndEnabled(); }),
                effects.end());
  if (effects.empty()) return DrawScene(camera, target);

  // With image effects: draw into a temporary, then each effect writes the next picture; the last
  // one writes the target.
  auto first = RenderTexture::GetTemporary(target.width(), target.height(), true);
  if (!first) return Fail(first.error());
  std::shared_ptr<RenderTexture> source = *first;
  Result<void> drawn = DrawScene(camera, *source);
  // An effect may call Render again, and the raised depth gives that call its own effect list
  // while this loop still walks the outer one. The item list needs no such split, because
  // DrawScene has finished with it by now.
  ++depth_;
  for (size_t i = 0; drawn && i < effects.size(); ++i) {
    const bool last = i + 1 == effects.size();
    std::shared_ptr<RenderTexture> next;
    if (!last) {
      auto temporary = RenderTexture::GetTemporary(target.width(), target.height(), false);
      if (!temporary) {
        drawn = Fail(temporary.error());
        break;
      }
      next = *temporary;
    }
    effects[i]->OnRenderImage(*source, last ? target : *next);
    // Released only after the effect has read it, so `next` can never be the same target as
    // `source`. With four effects the colour-only temporaries alternate: the first effect writes
    // A, the second B, the third A again, and the fourth the target.
    RenderTexture::ReleaseTemporary(source);
    source = next;
  }
  --depth_;
  // After a full run `source` is null, since the last effect has no `next`. It is still set when
  // the scene draw or a temporary failed, and would otherwise stay marked as in use.
  if (source) RenderTexture::ReleaseTemporary(source);
  return drawn;
}

const GpuDraw* SceneRenderer::Prepare(Renderer& renderer, glm::mat4& model) {
  if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(&renderer)) {
    if (!skinned->UpdateSkin()) return nullptr;
    GpuMesh* gpu = GpuMesh::For(*skinned->skinnedMesh());
    if (!gpu) return nullptr;
    if (!skinned->gpu_) skinned->gpu_ = std::make_unique<GpuSkin>();
    // Vertices already skinned into world space need the identity; a model matrix would move them
    // a second time.
    model = skinned->skinnedInWorld() ? glm::mat4(1.0f) : skinned->skinRootMatrix();
    return &skinned->gpu_->Update(*gpu, skinned->skinnedPositions(), skinned->skinnedNormals(), skinned->skinVersion());
  }
  const Mesh* mesh = renderer.drawnMesh();
  GpuMesh* gpu = mesh ? GpuMesh::For(*mesh) : nullptr;
  if (!gpu) return nullptr;
  model = renderer.transform().localToWorldMatrix();
  return &gpu->draw;
}

Result<void> SceneRenderer::DrawScene(const Camera& camera, RenderTexture& target) {
  FrameConstants f;
  // Both sides are cast first because integer division would turn 1920 / 1080 into 1 instead of
  // about 1.78.
  const float aspectRatio = static_cast<float>(target.width()) / static_cast<float>(target.height());
  f.view = camera.worldToCameraMatrix();
  f.proj = camera.ProjectionFor(aspectRatio);
  f.viewProj = f.proj * f.view;
  f.cameraPos = camera.transform().position();
  f.viewport = {static_cast<float>(target.width()), static_cast<float>(target.height())};
  const Color ambient = RenderSettings::Current().ambientLight;
  f.ambient = {ambient.r, ambient.g, ambient.b};

  // The brightest active directional light of this scene.
  const Scene* here = &camera.scene();
  // Starting below zero lets even a black light (brightness 0) be chosen. The comparison is
  // strict, so of two equally bright lights the one listed first wins.
  float best = -1;
  for (const Light* light : RenderList<Light>::Items()) {
    if (Destroyed(*light) || &light->gameObject().scene() != here || !light->isActiveAndEnabled() ||
        light->lightType != LightType::Directional)
      continue;
    const glm::vec3 c = glm::vec3(light->color.r, light->color.g, light->color.b) * std::max(light->intensity, 0.0f);
    const float brightness = std::max(c.r, std::max(c.g, c.b));
    if (brightness > best) {
      best = brightness;
      f.lightColor = c;
      f.lightDir = -light->transform().forward();
    }
  }

  // The render queue.
  items_.clear();
  const glm::vec3 forward = camera.transform().forward();
  unsigned order = 0;
  for (Renderer* r : RenderList<Renderer>::Items()) {
    // Counted before any skip, and shared by all items of one renderer, so it follows the list
    // order whichever renderers are drawn.
    ++order;
    if (Destroyed(*r) || &r->gameObject().scene() != here || !r->isActiveAndEnabled() || r->sharedMaterials.empty()) continue;
    r->OnWillRender(camera);
    glm::mat4 model;
    const GpuDraw* geometry = Prepare(*r, model);
    if (!geometry || geometry->subMeshes.empty()) continue;
    const Bounds b = r->worldBounds();
    // Distance along the view direction, not straight-line distance: from a camera at the origin
    // facing (0, 0, 1), a centre at (3, 0, 4) has depth 4, not 5. Empty bounds fall back to the
    // model's origin.
    const float depth = glm::dot((b.empty() ? glm::vec3(model[3]) : b.center()) - f.cameraPos, forward);
    const int subMeshCount = static_cast<int>(geometry->subMeshes.size());
    for (size_t i = 0; i < r->sharedMaterials.size(); ++i) {
      const Material* material = r->sharedMaterials[i].get();
      if (!material) continue;
      const ResolvedMaterial& resolved = material->Resolved();
      if (!resolved.supported) continue;
      // The item keeps pointers to the geometry and the resolved material, so both must stay in
      // place until the draw pass has run.
      items_.push_back({geometry, &resolved, model, std::min(static_cast<int>(i), subMeshCount - 1), resolved.renderQueue,
                        depth, order});
    }
  }
  // Depth counts only above queue 2500: at queue 3000 an item at depth 8 is drawn before one at
  // depth 3, while at 2000 both keep list order. std::sort is not stable, so order and sub-mesh
  // have to be compared explicitly.
  std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.queue > kTransparentQueue && a.depth != b.depth) return a.depth > b.depth;
    if (a.order != b.order) return a.order < b.order;
    return a.subMesh < b.subMesh;
  });

  ClearMode clear;
  // SolidColor clears colour and depth, Nothing clears neither, and any other mode clears depth
  // alone.
  clear.color = camera.clearFlags == CameraClearFlags::SolidColor;
  clear.depth = camera.clearFlags != CameraClearFlags::Nothing;
  clear.background = camera.backgroundColor;
  DrawPass(items_, f, clear, target.gpu());
  return {};
}

}  // namespace engine
