#pragma once
#include <memory>

#include "common/AvatarStatus.h"
#include "common/Play.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/content/Prefab.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "motion/GameDeviceMode.h"
#include "motion/Microphone.h"
#include "motion/Smartphone.h"

namespace avs {

// The avatar's two hand props: the smartphone in the left hand, the microphone in the right,
// shown by the play mode.
class HandController : public engine::Behaviour {
  ENGINE_COMPONENT(HandController)
 public:
  struct State {
    GameDeviceMode mode = GameDeviceMode::None;
    bool isPortrait = false;
  };
  using Status = AvatarStatus::HandStatus;

  engine::Ref<Smartphone> smartphone;
  engine::Ref<Microphone> microphone;
  engine::Ref<engine::Transform> leftHandPoint, rightHandPoint;

  // Copies the prop templates (whose roots carry a Smartphone and a Microphone) onto the hand
  // bones. A missing template, prop component or hand bone leaves that prop out (logged).
  void Build(bool isPlimo, const engine::HumanoidBoneMap::Bones& bones, const engine::Prefab* sp,
             const engine::Prefab* mp, const std::shared_ptr<engine::Shader>& shader);
  void SetStatus(const Status& status) { SetScale(status.handScale, status.deviceScale); }
  void SetState(const State& state);
  void SetScale(float handScale, float deviceScale);
  void SetAvatar(int avatar);
  void OnDiscard();
  static State PlayToState(Play play);
};

}  // namespace avs
