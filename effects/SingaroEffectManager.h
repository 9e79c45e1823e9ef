#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "effects/SingaroEffect.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// The karaoke stage effects: templates in the karaoke asset, instances in its live copy.
class SingaroEffectManager : public engine::Behaviour {
  ENGINE_COMPONENT(SingaroEffectManager)
 public:
  std::vector<engine::Ref<SingaroEffect>> effects;  // templates

  // Makes one instance of each template, in order, named like it (under this object until
  // `onSpawn` places it); `speedParameter` names the animators' tempo parameter.
  void Build(std::string speedParameter, const std::function<void(SingaroEffect&)>& onSpawn);
  void Init(float speed);
  void SetMotionTrigger(std::string_view origin);
  // Destroys every instance.
  void OnDiscard();

  const std::vector<engine::Ref<SingaroEffect>>& effectRuntimes() const { return runtimes_; }

 private:
  std::string speedParameter_;
  std::vector<engine::Ref<SingaroEffect>> runtimes_;
};

}  // namespace avs
