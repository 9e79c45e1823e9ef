#pragma once
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Transform;
}

namespace avs {

// One karaoke stage effect: animated objects that play to the song's tempo and react to the
// avatar's motion triggers through their animators' parameters.
class SingaroEffect : public engine::Behaviour {
  ENGINE_COMPONENT(SingaroEffect)
 public:
  // Where the effect is attached: under the stage-effects object, or under the main camera so that
  // it stays in view.
  enum class ParentType { Default = 0, Camera = 1 };

  bool reloadShader = false;
  ParentType type = ParentType::Default;

  // Every animator in the effect with a float parameter `name` gets `speed`; others are skipped.
  void Init(std::string_view name, float speed);
  // Every animator in the effect with a trigger `origin` fires it; others are skipped.
  void SetMotionTrigger(std::string_view origin);
  void SetParent(engine::Transform* parent);
};

}  // namespace avs
