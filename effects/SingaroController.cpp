/*
 * Parses karaoke commands and carries them out on a live copy of the asset's stage effects. Init
 * supplies the asset, ParseCommand turns text into values, and Start makes the copy on the first
 * start, sends it the speed on each start, or destroys it on a stop, then hands the values and the
 * idle-motion mode to the caller's `apply`. While the copy exists, a further start only retunes
 * it.
 */
#include "effects/SingaroController.h"

#include "engine/content/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/text/Text.h"

namespace avs {

SingaroController::SingaroController(engine::Scene& scene) : scene_(scene) {}

SingaroController::~SingaroController() { StopEffects(); }

void SingaroController::Init(std::shared_ptr<engine::Prefab> karaoke, std::string speedParameter) {
  asset_ = std::move(karaoke);
  speedParameter_ = std::move(speedParameter);
  if (asset_ && !asset())
    engine::Debug::LogWarning("SingaroController: the karaoke asset's template has no SingaroAsset at its root");
}

SingaroAsset* SingaroController::asset() const { return asset_ ? asset_->GetComponent<SingaroAsset>() : nullptr; }

std::optional<SingaroController::Command> SingaroController::ParseCommand(std::string_view command) const {
  const std::vector<std::string> fields = engine::text::Split(command, ',');
  Command c;
  // Just the exact text "true" starts the mode; other text is a stop and keeps the defaults of
  // Command.
  c.start = fields[0] == "true";
  float tempo = 1;
  if (fields.size() > 1) {
    const std::optional<float> parsed = engine::text::ParseFloat(fields[1]);
    if (!parsed) {
      engine::Debug::LogWarning("SingaroController: the tempo " + engine::LogText::Quoted(fields[1]) +
                                " is not a number; ignoring the command");
      return std::nullopt;
    }
    tempo = *parsed;
  }
  if (c.start) {
    const SingaroAsset* a = asset();
    // A tempo of 90 at 120 per speed unit plays at 0.75. A missing asset or a scale of zero or
    // less falls back to 120, which also avoids dividing by zero.
    const float perSpeed = a && a->bpmPerSpeed > 0 ? a->bpmPerSpeed : 120.0f;
    c.speed = tempo / perSpeed;
    c.play = Play::Singaro;
    c.view = kViewSingaro;
    c.light = kLightSingaro;
  }
  return c;
}

void SingaroController::Start(const Command& command, MimicMode current, const Apply& apply) {
  MimicMode mode = prev_;
  if (command.start) {
    SingaroAsset* a = asset();
    if (!a) {
      engine::Debug::LogWarning("SingaroController: karaoke cannot start before its asset has arrived");
      return;
    }
    // Read before the copy is made: that fills effectRuntime_, and `current` would then not be
    // saved below.
    const bool wasOff = !effectRuntime_;
    if (wasOff && a->effect) {
      engine::GameObject& copy = scene_.Instantiate(a->effect->gameObject());
      copy.setName(a->effect->gameObject().name());
      // Kept before Build publishes the spawns, so that their handlers find the live effects.
      effectRuntime_ = copy.GetComponent<SingaroEffectManager>();
      if (SingaroEffectManager* runtime = effectRuntime_.get())
        runtime->Build(speedParameter_, [this](SingaroEffect& e) { subSpawn.Publish(engine::Ref<SingaroEffect>(&e)); });
    }
    if (SingaroEffectManager* runtime = effectRuntime_.get()) runtime->Init(command.speed);
    mode = a->useMimicTracker ? MimicMode::Singaro : current;
    if (wasOff) prev_ = current;
  } else {
    StopEffects();
  }
  if (apply) apply(command, mode);
}

void SingaroController::SetMotionTrigger(std::string_view origin) {
  if (SingaroEffectManager* runtime = effectRuntime_.get()) runtime->SetMotionTrigger(origin);
}

void SingaroController::StopEffects() {
  if (SingaroEffectManager* runtime = effectRuntime_.get()) {
    // The instances go first, one by one, because a spawn handler may have moved them out from
    // under the manager's object.
    runtime->OnDiscard();
    scene_.DestroyImmediate(runtime->gameObject());
  }
  effectRuntime_ = nullptr;
}

void SingaroController::OnDiscard() {
  StopEffects();
  asset_.reset();
}

}  // namespace avs
