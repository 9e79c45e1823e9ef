#pragma once
#include <string_view>

#include "engine/core/Component.h"
#include "engine/messaging/CommandTable.h"
#include "engine/rx/Subject.h"

namespace avs {

// Receives the host's per-frame live input (eye openness, vowel weights, mouth closed, animation
// triggers) and republishes each value at once. Nothing is stored and nothing allocates.
class AvatarMessageHandler : public engine::Behaviour {
 public:
  struct EyeOpen {
    float left, right;
  };
  struct MouthWeight {
    std::string_view key;  // "a", "i", "u", "e", "o", or "x" for a closed mouth
    float value;
  };

  void SetEyeSync(std::string_view command);
  void SetMouthWeight_A(std::string_view command) { PublishMouth("a", command); }
  void SetMouthWeight_I(std::string_view command) { PublishMouth("i", command); }
  void SetMouthWeight_U(std::string_view command) { PublishMouth("u", command); }
  void SetMouthWeight_E(std::string_view command) { PublishMouth("e", command); }
  void SetMouthWeight_O(std::string_view command) { PublishMouth("o", command); }
  void SetMouthClose() { subUpdateMouthWeight.Publish({"x", 0.0f}); }
  void SetAnimationTrigger(std::string_view command) { subUpdateAnimationTrigger.Publish(command); }

  engine::Subject<EyeOpen>& OnUpdateEyeOpen() { return subUpdateEyeOpen; }
  engine::Subject<MouthWeight>& OnUpdateMouthWeight() { return subUpdateMouthWeight; }
  engine::Subject<std::string_view>& OnUpdateAnimationTrigger() { return subUpdateAnimationTrigger; }

  static const engine::CommandTable& Commands();
  const engine::CommandTable* commands() const override { return &Commands(); }

 private:
  void PublishMouth(std::string_view key, std::string_view command);

  engine::Subject<EyeOpen> subUpdateEyeOpen;
  engine::Subject<MouthWeight> subUpdateMouthWeight;
  engine::Subject<std::string_view> subUpdateAnimationTrigger;
};

}  // namespace avs
