#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {
class Light;
class Scene;
}  // namespace engine

namespace avs {

class LightPreset;

// Switches the scene's lights between the lighting set-ups of the common asset's LightPreset (the
// normal stage and the karaoke stage), and lets lights with an animation follow the music tempo
// and the avatar's motion triggers.
class LightController {
 public:
  enum class Mode { Default = 0, Singaro = 1 };

  // Takes the scene's lights and the preset, then applies set-up 0 of the default mode.
  void Build(engine::Scene& scene, std::shared_ptr<const LightPreset> preset);
  // A new common asset's set-ups (none keeps the lights as they are); applies set-up 0 of the
  // default mode.
  void SetPreset(std::shared_ptr<const LightPreset> preset);
  // Applies set-up `no` of `mode`: named lights take its angles, intensity, colour and animation
  // and are switched on; the others are switched off. A mode or number the preset lacks changes
  // nothing (false).
  bool SetLight(Mode mode, int no);
  // The tempo parameter `parameter` of every light animation, set to `speed`.
  void SetBeat(std::string_view parameter, float speed);
  // Fires `trigger` on every light animation that has it.
  void SetMotionTrigger(std::string_view trigger);

  const std::vector<engine::Ref<engine::Light>>& lights() const { return lights_; }

 private:
  std::vector<engine::Ref<engine::Light>> lights_;
  std::shared_ptr<const LightPreset> preset_;
};

}  // namespace avs
