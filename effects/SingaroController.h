#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/MimicMode.h"
#include "common/Play.h"
#include "effects/SingaroAsset.h"
#include "effects/SingaroEffect.h"
#include "effects/SingaroEffectManager.h"
#include "engine/core/Ref.h"
#include "engine/rx/Subject.h"

namespace engine {
class Prefab;
class Scene;
}  // namespace engine

namespace avs {

// The karaoke mode: with the karaoke asset it starts and retunes the stage effects to the song's
// tempo and says what the avatar, camera and lights take (through the caller's `apply`), and
// stops them again.
//
// The idle-motion mode to return to (`prev`) is saved only when karaoke goes from off to on, so a
// retune keeps it and any number of stops restores it.
class SingaroController {
 public:
  // Camera views and light modes the mode switches between.
  static constexpr int kViewDefault = 0, kViewSingaro = 3;
  static constexpr int kLightDefault = 0, kLightSingaro = 1;

  struct Command {
    bool start = false;
    Play play = Play::Stand;
    int view = kViewDefault;
    int light = kLightDefault;
    float speed = 1;
  };
  // Applies a command's values with the idle-motion mode to use.
  using Apply = std::function<void(const Command&, MimicMode)>;

  explicit SingaroController(engine::Scene& scene);
  ~SingaroController();

  // The karaoke asset's template (its root carries SingaroAsset) and the name of the animators'
  // tempo parameter (the motion-trigger table's speed).
  void Init(std::shared_ptr<engine::Prefab> asset, std::string speedParameter);
  bool isReady() const { return asset() != nullptr; }
  SingaroAsset* asset() const;

  // "true[,tempo]" or anything else (stop). Empty when the tempo is not a number.
  std::optional<Command> ParseCommand(std::string_view command) const;
  // Starts (or retunes) or stops the mode; `current` is the avatar's idle-motion mode now. A start
  // without the karaoke asset changes nothing.
  void Start(const Command& command, MimicMode current, const Apply& apply);
  // A motion trigger an avatar played reaches the live stage effects.
  void SetMotionTrigger(std::string_view origin);
  // Ends the live stage effects and forgets the asset (the common asset went).
  void OnDiscard();

  SingaroEffectManager* effectRuntime() const { return effectRuntime_.get(); }
  MimicMode prev() const { return prev_; }
  engine::Subject<engine::Ref<SingaroEffect>>& OnSpawn() { return subSpawn; }

 private:
  void StopEffects();

  engine::Scene& scene_;
  std::shared_ptr<engine::Prefab> asset_;
  std::string speedParameter_;
  engine::Ref<SingaroEffectManager> effectRuntime_;
  MimicMode prev_ = MimicMode::None;
  engine::Subject<engine::Ref<SingaroEffect>> subSpawn;
};

}  // namespace avs
