#pragma once
#include <memory>

#include "common/IFrameStep.h"
#include "common/MimicMode.h"
#include "engine/core/Component.h"
#include "motion/FaceTracker.h"
#include "motion/FaceTrackerStatus.h"

namespace avs {

// On an avatar's root: owns the avatar's face tracker and runs its frame steps when the avatar's
// update list calls them (the tracking target in update, the base point after the animator, the
// solve in late update before the spring bones). The steps do nothing while tracking is off and no
// mimic mode is set, or before Build.
class IKController : public engine::Behaviour {
 public:
  // Time factor of the mimic sway (the karaoke tempo); 1 after Build.
  float speed = 1;

  // isPlimo: a parts-assembled avatar (its head anchor takes the status's anchor angles). A null
  // status is replaced by a default one.
  void Build(bool isPlimo, std::shared_ptr<const FaceTrackerStatus> status);
  FaceTracker* tracker() const { return tracker_.get(); }

  void SetTrackerActive(bool active);
  void SetMimic(MimicMode mode);
  // A host value (from the track text or a live stream). False when refused (not finite).
  bool SetTrackerTarget(const FaceTracker::Track& track);
  void SetBeat(float beat) { speed = beat; }
  // After the body scale changed: nothing to do, the base point follows the head every frame.
  void OnBoneScaleUpdate() {}

  // Update stage: the chain returns to its rest pose if last frame's solve moved it (the animator
  // then poses it); the target eases and the weights move; then, while tracking is not live and a
  // mimic mode is set, the sway sets the next target.
  void UpdateTarget();
  // After the animator: the head's animated position becomes the target's base.
  void UpdateBasePoint();
  // Late update: the solver bends the spine.
  void Solve();

  // The two slots this controller fills in the avatar's frame: the tracking target (UpdateTarget)
  // and IK (UpdateBasePoint, then Solve).
  IFrameStep& trackingStep() { return trackingStep_; }
  IFrameStep& ikStep() { return ikStep_; }

 private:
  struct TrackingStep final : IFrameStep {
    IKController* owner;
    explicit TrackingStep(IKController* o) : owner(o) {}
    void Step(float) override { owner->UpdateTarget(); }
  };
  struct IKStep final : IFrameStep {
    IKController* owner;
    explicit IKStep(IKController* o) : owner(o) {}
    void Step(float) override {
      owner->UpdateBasePoint();
      owner->Solve();
    }
  };
  bool running() const;
  TrackingStep trackingStep_{this};
  IKStep ikStep_{this};
  std::unique_ptr<FaceTracker> tracker_;
};

}  // namespace avs
