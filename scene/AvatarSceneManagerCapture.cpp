// The scene manager's camera, background and capture commands.
#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/render/Camera.h"
#include "motion/AvatarFacePoint.h"
#include "scene/AvatarSceneManager.h"
#include "view/CircleOut.h"
#include "view/PostEffectManager.h"

namespace avs {

// Finds components on the scene's main camera and runs the background and screenshot commands on
// them. The two lookups give null when there is no main camera or it lacks the component, so
// callers test the result. A screenshot is split into a begin step, which isolates an avatar and
// reports its face, and a completion step, which undoes that and sends the outcome. Text that
// cannot be parsed is only logged, with no reply to the host.
engine::Camera* AvatarSceneManager::mainCamera() const { return engine::Camera::Main(scene()); }

PostEffectManager* AvatarSceneManager::postEffect() const {
  engine::Camera* camera = mainCamera();
  return camera ? camera->gameObject().GetComponent<PostEffectManager>() : nullptr;
}

CircleOut* AvatarSceneManager::circleOut() const {
  engine::Camera* camera = mainCamera();
  return camera ? camera->gameObject().GetComponent<CircleOut>() : nullptr;
}

void AvatarSceneManager::SetBackground(std::string_view command) {
  engine::Camera* camera = mainCamera();
  CircleOut* circle = circleOut();
  if (!camera || !circle) {
    engine::Debug::LogError("SetBackground: the scene has no main camera with a cut-out");
    return;
  }
  if (auto parsed = circle->Parse(command, *camera); !parsed)
    engine::Debug::LogError("SetBackground: " + parsed.error() + ": " + engine::LogText::Quoted(command));
}

void AvatarSceneManager::CaptureScreenshot(std::string_view command) {
  auto request = ScreenCaptureController::Command::Parse(command);
  if (!request) {
    engine::Debug::LogError("CaptureScreenshot: " + request.error() + ": " + engine::LogText::Quoted(command));
    return;
  }
  engine::Ref<AvatarSceneManager> self(this);
  // Copied out now because the request is moved into Capture below, while onBegin runs later.
  const int exclusive = request->avatar;
  auto onBegin = [self, exclusive]() -> ScreenCaptureController::Focus {
    if (!self) return {};
    self->avatar_->ShowExclusive(exclusive);
    // The current avatar's face; without a current avatar (or its face point) the face measures 0.
    const Avatar* current = self->avatar_->current();
    const AvatarFacePoint* face = current ? current->facePoint() : nullptr;
    // An empty focus still lets the capture go ahead; it just has no face to measure.
    if (!face || !face->target) return {};
    return {face->target, face->status.headScale};
  };
  auto onComplete = [self](const ScreenCaptureController::Result& result) {
    if (!self) return;
    // Reverts before looking at the result, so a failed capture also ends the exclusive display
    // that onBegin started.
    self->avatar_->RevertExclusive();
    const std::string text = result.ToString();
    if (result.isError)
      self->Send(self->Error("CaptureScreenshot", "Capture", text));
    else
      self->Send(CbResult::Complete(self->gameObject().name(), "CaptureScreenshot", "Capture", text));
  };
  // While the booth is on, its routine may place and pose the group on the coming frame: the
  // picture waits for it.
  const bool waitForFrame = photoBooth_ && photoBooth_->active();
  captureCtrl_->Capture(std::move(*request), waitForFrame, std::move(onBegin), std::move(onComplete));
}

}  // namespace avs
