// The scene manager's camera views: the camera controller built from the first common asset, each
// avatar's view coordinator, and the SetCameraView / SetCameraDolly commands.
#include <algorithm>
#include <utility>

#include "assets/AvatarCommonAsset.h"
#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/text/Text.h"
#include "motion/AvatarFacePoint.h"
#include "scene/AvatarSceneManager.h"
#include "view/AvatarViewCoordinator.h"
#include "view/CameraController.h"

namespace avs {

namespace {

// Where an avatar's face is, as a world height: its face point when it has one, else an estimate
// from its figure (eye level stands at about 93% of a standing figure's height).
float FaceHeightOf(const Avatar& avatar) {
  if (const AvatarFacePoint* face = avatar.facePoint()) {
    if (const engine::Transform* t = face->target.get()) return t->position().y;
    if (const engine::Transform* f = face->fixedPoint.face.get()) return f->position().y;
  }
  engine::Bounds figure;
  for (engine::Renderer* r : avatar.gameObject().GetComponentsInChildren<engine::Renderer>(false))
    if (r->isActiveAndEnabled()) {
      const engine::Bounds b = r->worldBounds();
      if (!b.empty()) {
        figure.Encapsulate(b.min);
        figure.Encapsulate(b.max);
      }
    }
  if (figure.empty()) return avatar.transform().position().y;
  return figure.min.y + 0.93f * (figure.max.y - figure.min.y);
}

float NeckToFaceOf(const Avatar& avatar) {
  const AvatarFacePoint* face = avatar.facePoint();
  return face ? face->fixedPoint.neckToFaceOffset() : 0.0f;
}

}  // namespace

AvatarViewCoordinator* AvatarSceneManager::ViewOf(const Avatar* avatar) {
  return avatar ? avatar->gameObject().GetComponent<AvatarViewCoordinator>() : nullptr;
}

void AvatarSceneManager::BuildCamera() {
  engine::Camera* main = mainCamera();
  if (!main || !common_) return;
  cameraCtrl_ = std::make_unique<CameraController>();
  cameraCtrl_->Build(*main, common_->cameraRig.get());
  Own(cameraCtrl_->OnNotifyApply().Subscribe([this](CameraController* const&) {
    if (AvatarViewCoordinator* view = ViewOf(avatar_->current()))
      cameraCtrl_->UpdateDefault(view->defaultCamera(), false);
    cameraCtrl_->Apply();
  }));
}

void AvatarSceneManager::BuildViewOf(Avatar& avatar) {
  AvatarViewCoordinator* view = ViewOf(&avatar);
  if (!view) view = &avatar.gameObject().AddComponent<AvatarViewCoordinator>();
  if (avatar.preBuildView) view->PreBuild(*std::exchange(avatar.preBuildView, std::nullopt));
  view->Build();
  engine::Ref<AvatarSceneManager> self(this);
  engine::Ref<AvatarViewCoordinator> ref(view);
  engine::Ref<Avatar> target(&avatar);
  avatar.Own(view->OnUpdateView().Subscribe([self, ref, target](const AvatarViewCoordinator::State* const& state) {
    // The avatar's gadgets follow every view change, with or without a camera to frame it.
    if (Avatar* a = target.get(); a && state) a->SetView(static_cast<int>(state->view));
    if (!self || !ref || !self->cameraCtrl_) return;
    self->cameraCtrl_->UpdateDefault(ref->defaultCamera(), false);
    self->cameraCtrl_->Apply();
  }));
  // A new body scale: the face height it gives, and the view preset made for it.
  avatar.Own(avatar.OnBoneScaleUpdate().Subscribe([ref, target](const std::string& preset) {
    AvatarViewCoordinator* v = ref.get();
    const Avatar* a = target.get();
    if (!v || !a) return;
    v->SetFaceHeight(FaceHeightOf(*a));
    v->OnBoneScaleUpdate(preset);
  }));
}

void AvatarSceneManager::InitViewOf(Avatar& avatar) {
  AvatarViewCoordinator* view = ViewOf(&avatar);
  if (!view) return;
  view->OptimizeRuntime(NeckToFaceOf(avatar));
  view->SetFaceHeight(FaceHeightOf(avatar));
  view->SetView(view->current().view);
}

void AvatarSceneManager::SetCameraView(std::string_view command) {
  Avatar* avatar = CurrentAvatarFor("SetCameraView");
  if (AvatarViewCoordinator* view = ViewOf(avatar)) view->SetView(CameraController::ParseView(command));
}

void AvatarSceneManager::SetCameraDolly(std::string_view command) {
  const auto scale = engine::text::ParseFloat(command);
  if (!scale) {
    engine::Debug::LogError("SetCameraDolly: not a number: " + engine::LogText::Quoted(command));
    return;
  }
  Avatar* avatar = CurrentAvatarFor("SetCameraDolly");
  if (AvatarViewCoordinator* view = ViewOf(avatar)) view->SetDolly(*scale);
}

}  // namespace avs
