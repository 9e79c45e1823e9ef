#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/render/DrawItem.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlState.h"
#include "engine/render/GpuMesh.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/Light.h"
#include "engine/render/RenderLists.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/ResolvedMaterial.h"

namespace engine {

namespace {

// Queues above this are transparent and drawn back to front.
constexpr int kTransparentQueue = 2500;

void Uniform(int location, const glm::vec4& v) {
  if (location >= 0) glUniform4fv(location, 1, glm::value_ptr(v));
}
void Uniform(int location, const glm::vec3& v) {
  if (location >= 0) glUniform3fv(location, 1, glm::value_ptr(v));
}
void Uniform(int location, float v) {
  if (location >= 0) glUniform1f(location, v);
}
void Uniform(int location, const glm::mat4& m) {
  if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(m));
}

struct Frame {
  glm::mat4 view, proj, viewProj;
  glm::vec3 cameraPos;
  glm::vec3 lightDir{0, 1, 0};  // towards the light
  glm::vec3 lightColor{0};
  glm::vec3 ambient{0};
  glm::vec2 viewport;
};

ProgramKey KeyFor(const ResolvedMaterial& m, int outline) {
  ProgramKey k;
  k.program = m.program;
  k.alphaTest = m.alphaTest;
  k.keepAlpha = m.alphaBlend || m.premultiply || m.program == ShaderProgram::UnlitTransparent;
  k.premultiply = m.premultiply;
  k.discard = m.discard;
  k.outline = outline;
  k.outlineMixed = outline != 0 && m.outlineColorMixed;
  return k;
}

void DrawItemPass(const DrawItem& item, const Frame& f, int outline) {
  const ResolvedMaterial& m = *item.material;
  const GlProgram* p = GlProgram::Get(KeyFor(m, outline), nullptr);
  if (!p) return;
  const GpuDraw::Range& range = item.geometry->subMeshes[item.subMesh];
  if (range.count == 0) return;
  glUseProgram(p->id);
  Uniform(p->model, item.model);
  Uniform(p->viewProj, f.viewProj);
  Uniform(p->view, f.view);
  Uniform(p->proj, f.proj);
  if (p->normalMatrix >= 0) {
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(item.model));
    glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
  }
  Uniform(p->cameraPos, f.cameraPos);
  if (p->viewport >= 0) glUniform2f(p->viewport, f.viewport.x, f.viewport.y);
  Uniform(p->lightDir, f.lightDir);
  Uniform(p->lightColor, f.lightColor);
  Uniform(p->ambient, f.ambient);
  Uniform(p->color, m.color);
  Uniform(p->shadeColor, m.shadeColor);
  Uniform(p->rimColor, m.rimColor);
  Uniform(p->emission, m.emissionColor);
  Uniform(p->outlineColor, m.outlineColor);
  Uniform(p->mainST, m.mainST);
  Uniform(p->cutoff, m.cutoff);
  Uniform(p->shadeShift, m.shadeShift);
  Uniform(p->shadeToony, m.shadeToony);
  Uniform(p->lightAttenuation, m.lightColorAttenuation);
  Uniform(p->rimMix, m.rimLightingMix);
  Uniform(p->rimPower, m.rimFresnelPower);
  Uniform(p->rimLift, m.rimLift);
  Uniform(p->outlineWidth, m.outlineWidth);
  Uniform(p->outlineMaxDistance, m.outlineScaledMaxDistance);
  Uniform(p->outlineMix, m.outlineLightingMix);
  gl_state::BindTexture(GlProgram::MainTex, m.mainTex);
  if (m.program == ShaderProgram::MToon) {
    gl_state::BindTexture(GlProgram::ShadeTex, m.shadeTex);
    gl_state::BindTexture(GlProgram::SphereAdd, m.sphereAdd, true);
    gl_state::BindTexture(GlProgram::RimTex, m.rimTex);
    gl_state::BindTexture(GlProgram::OutlineWidthTex, m.outlineWidthTex);
  }
  gl_state::BindTexture(GlProgram::EmissionMap, m.emissionMap);

  if (m.program == ShaderProgram::UnlitTransparent) {
    gl_state::SetBlend(5, 10);
    glDepthMask(GL_FALSE);
  } else {
    gl_state::SetBlend(m.srcBlend, m.dstBlend);
    glDepthMask(m.zWrite ? GL_TRUE : GL_FALSE);
  }
  gl_state::SetCull(outline ? m.outlineCull : m.cull);
  glBindVertexArray(item.geometry->vao);
  glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(range.first) * sizeof(uint32_t)));
}

}  // namespace

const TypeInfo& Camera::StaticType() {
  static const TypeInfo t = TypeBuilder<Camera>("Camera")
                                .Base<Behaviour>()
                                .Field("orthographic", &Camera::orthographic)
                                .Field("fieldOfView", &Camera::fieldOfView)
                                .Field("orthographicSize", &Camera::orthographicSize)
                                .Field("nearClipPlane", &Camera::nearClipPlane)
                                .Field("farClipPlane", &Camera::farClipPlane)
                                .Field("backgroundColor", &Camera::backgroundColor)
                                .Field("clearFlags", &Camera::clearFlags)
                                .Field("isMain", &Camera::isMain)
                                .Build();
  return t;
}

Camera::Camera() = default;
Camera::~Camera() = default;

void Camera::Awake() {
  // Cameras with a target draw at the render step of every frame.
  Own(scene().onRender().Subscribe([this](const Unit&) {
    if (!targetTexture || !isActiveAndEnabled()) return;
    std::string error;
    if (Render(*targetTexture, &error)) {
      reportedFailure_ = false;
    } else if (!reportedFailure_) {
      reportedFailure_ = true;
      Debug::LogError("Camera \"" + gameObject().name() + "\": " + error);
    }
  }));
}

Camera* Camera::Main(const Scene& scene) {
  Camera* first = nullptr;
  for (GameObject* root : scene.roots()) {
    Camera* found = nullptr;
    root->Visit(false, [&](const GameObject& go) {
      for (const auto& c : go.components())
        if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->isActiveAndEnabled()) {
          if (!first) first = cam;
          if (cam->isMain) {
            found = cam;
            return false;
          }
        }
      return true;
    });
    if (found) return found;
  }
  return first;
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Settings::Current().screenWidth; }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : Settings::Current().screenHeight; }

float Camera::aspect() const {
  const int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

glm::mat4 Camera::worldToCameraMatrix() const {
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
  return glm::inverse(world);
}

glm::mat4 Camera::ProjectionFor(float aspectRatio) const {
  const float nearPlane = std::max(nearClipPlane, 1e-4f);
  const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
  if (orthographic) {
    const float h = orthographicSize;
    return glm::orthoLH_NO(-h * aspectRatio, h * aspectRatio, -h, h, nearPlane, farPlane);
  }
  const float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
  return glm::perspectiveLH_NO(glm::radians(fov), aspectRatio, nearPlane, farPlane);
}

glm::mat4 Camera::projectionMatrix() const { return ProjectionFor(aspect()); }

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1);
  const glm::vec4 clip = projectionMatrix() * view;
  const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec3 v = WorldToViewportPoint(world);
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

bool Camera::Render(std::string* error) {
  if (!targetTexture) {
    if (error) *error = "Camera \"" + gameObject().name() + "\" has no target texture";
    return false;
  }
  return Render(*targetTexture, error);
}

bool Camera::Render(RenderTexture& target, std::string* error) {
  if (!GlContext::Acquire(error)) return false;
  effects_.clear();
  gameObject().GetComponents(effects_);
  effects_.erase(std::remove_if(effects_.begin(), effects_.end(), [](ImageEffect* e) { return !e->isActiveAndEnabled(); }),
                 effects_.end());
  if (effects_.empty()) return DrawScene(target, error);

  // With image effects: draw into a temporary, then each effect writes the next picture; the last
  // one writes the target.
  auto source = RenderTexture::GetTemporary(target.width(), target.height(), true, error);
  if (!source) return false;
  bool ok = DrawScene(*source, error);
  for (size_t i = 0; ok && i < effects_.size(); ++i) {
    const bool last = i + 1 == effects_.size();
    std::shared_ptr<RenderTexture> next;
    if (!last) {
      next = RenderTexture::GetTemporary(target.width(), target.height(), false, error);
      if (!next) {
        ok = false;
        break;
      }
    }
    effects_[i]->OnRenderImage(*source, last ? target : *next);
    RenderTexture::ReleaseTemporary(source);
    source = next;
  }
  if (source) RenderTexture::ReleaseTemporary(source);
  return ok;
}

bool Camera::DrawScene(RenderTexture& target, std::string* error) {
  Frame f;
  const float aspectRatio = static_cast<float>(target.width()) / static_cast<float>(target.height());
  f.view = worldToCameraMatrix();
  f.proj = ProjectionFor(aspectRatio);
  f.viewProj = f.proj * f.view;
  f.cameraPos = transform().position();
  f.viewport = {static_cast<float>(target.width()), static_cast<float>(target.height())};
  const Color ambient = RenderSettings::Current().ambientLight;
  f.ambient = {ambient.r, ambient.g, ambient.b};

  // The brightest active directional light of this scene.
  const Scene* here = &scene();
  float best = -1;
  for (const Light* light : RenderList<Light>::Items()) {
    if (&light->gameObject().scene() != here || !light->isActiveAndEnabled() ||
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

  // Collect what to draw.
  items_.clear();
  const glm::vec3 forward = transform().forward();
  unsigned order = 0;
  for (Renderer* r : RenderList<Renderer>::Items()) {
    ++order;
    if (&r->gameObject().scene() != here || !r->isActiveAndEnabled() || r->sharedMaterials.empty()) continue;
    glm::mat4 model;
    const GpuDraw* geometry = r->PrepareDraw(model);
    if (!geometry || geometry->subMeshes.empty()) continue;
    const Bounds b = r->worldBounds();
    const float depth = glm::dot((b.empty() ? glm::vec3(model[3]) : b.center()) - f.cameraPos, forward);
    const int subMeshCount = static_cast<int>(geometry->subMeshes.size());
    for (size_t i = 0; i < r->sharedMaterials.size(); ++i) {
      const Material* material = r->sharedMaterials[i].get();
      if (!material) continue;
      const ResolvedMaterial& resolved = material->Resolved();
      if (!resolved.supported) continue;
      items_.push_back({geometry, &resolved, model, std::min(static_cast<int>(i), subMeshCount - 1), resolved.renderQueue,
                        depth, order});
    }
  }
  std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.queue > kTransparentQueue && a.depth != b.depth) return a.depth > b.depth;
    if (a.order != b.order) return a.order < b.order;
    return a.subMesh < b.subMesh;
  });

  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
  glViewport(0, 0, target.width(), target.height());
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (clearFlags == CameraClearFlags::SolidColor) {
    glClearColor(backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (clearFlags == CameraClearFlags::Depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  for (const DrawItem& item : items_) {
    DrawItemPass(item, f, 0);
    const ResolvedMaterial& m = *item.material;
    if (m.program == ShaderProgram::MToon && m.outline != OutlineWidthMode::None && m.outlineWidth > 0)
      DrawItemPass(item, f, m.outline == OutlineWidthMode::World ? 1 : 2);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const GLenum glError = glGetError();
  if (glError != GL_NO_ERROR) {
    if (error) *error = "Render: OpenGL error " + std::to_string(glError) + " while drawing";
    return false;
  }
  return true;
}

}  // namespace engine
