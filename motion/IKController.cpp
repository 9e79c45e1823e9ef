/*
 * Drives the face tracker in a fixed frame order: restore the chain and ease the target, take the
 * animated head position as base, then solve. Every method tolerates a missing tracker, so calls
 * before Build do nothing.
 */
#include "motion/IKController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace avs {

void IKController::Build(bool isPlimo, std::shared_ptr<const FaceTrackerStatus> status) {
  if (!status) status = std::make_shared<FaceTrackerStatus>();
  tracker_ = std::make_unique<FaceTracker>(isPlimo, status, gameObject());
  tracker_->SetActive(false);
  tracker_->SetMimic(status->defaultMimicMode, scene().random());
  speed = 1;
}

void IKController::SetTrackerActive(bool active) {
  if (tracker_) tracker_->SetActive(active);
}

void IKController::SetMimic(MimicMode mode) {
  if (tracker_) tracker_->SetMimic(mode, scene().random());
}

bool IKController::SetTrackerTarget(const FaceTracker::Track& track) { return tracker_ && tracker_->SetTarget(track, true); }

bool IKController::running() const { return tracker_ && isActiveAndEnabled() && tracker_->activeOrMimicEnabled(); }

void IKController::UpdateTarget() {
  if (!tracker_) return;
  // This comes before the running check so that the last solve is still undone on the frame after
  // tracking stops.
  if (engine::FullBodyIK* solver = tracker_->solver()) solver->FixTransforms();
  if (!running()) return;
  tracker_->UpdateTarget(scene().time().deltaTime());
  // The mimic sample is set after the easing step, so it takes effect from the next update. At 10
  // seconds and speed 1.5, the sway is sampled at 15.
  if (tracker_->actualMimicEnabled())
    tracker_->SetTarget(tracker_->GetMimicTrack(static_cast<float>(scene().time().time()) * speed), false);
}

void IKController::UpdateBasePoint() {
  if (running()) tracker_->UpdateBasePoint();
}

void IKController::Solve() {
  if (!running()) return;
  if (engine::FullBodyIK* solver = tracker_->solver()) solver->Solve();
}

}  // namespace avs
