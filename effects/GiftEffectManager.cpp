/*
 * Turns the text of a gift command into a live gift object. Build makes one pool per template;
 * Parse picks the pool by the text before the first comma, takes an object from it, announces it
 * to subscribers and then lets it parse the command and switch itself on. Build has to run first,
 * since without pools no command finds its preset.
 */
#include "effects/GiftEffectManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"

namespace avs {

const engine::TypeInfo& GiftEffectManager::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<GiftEffectManager>("GiftEffectManager")
                                        .Base<engine::Behaviour>()
                                        .Field("fence", &GiftEffectManager::fence)
                                        .Field("templates", &GiftEffectManager::templates)
                                        .Build();
  return t;
}

void GiftEffectManager::Build() {
  pools_.clear();
  for (const auto& t : templates) {
    if (!t) continue;
    t->gameObject().SetActive(false);
    pools_.emplace_back(t);
  }
  SetFence(false);
}

void GiftEffectManager::SetFence(bool active) {
  if (engine::GameObject* f = fence.get()) f->SetActive(active);
}

bool GiftEffectManager::Parse(std::string_view command) {
  // Without a comma, find gives npos and substr keeps the whole text, so "A" and "A,1" both ask
  // for preset "A".
  const std::string_view preset = command.substr(0, command.find(','));
  auto pool =
      std::find_if(pools_.begin(), pools_.end(), [&](const GiftEffectPool& p) { return p.presetName() == preset; });
  if (pool == pools_.end()) return false;
  // A setting of zero or less still allows one object.
  GiftObject* obj = pool->GefObject(&transform(), std::max(1, engine::Settings::Current().maxGiftsPerPreset));
  if (!obj) {
    // A flood of gifts must not flood the log either: one line a second with the count.
    ++refusedSinceLog_;
    const double now = scene().time().unscaledTime();
    if (now - lastRefusalLog_ >= 1.0) {
      engine::Debug::LogWarning("GiftEffectManager: " + std::to_string(refusedSinceLog_) + " gift(s) of " +
                                engine::LogText::Quoted(preset) + " refused; every object of the preset is in play");
      lastRefusalLog_ = now;
      refusedSinceLog_ = 0;
    }
    return false;
  }
  obj->transform().SetParent(&transform(), false);
  // Published before Parse and Activate, so that a subscriber can follow OnActivate from the first
  // activation.
  subSpawn.Publish(engine::Ref<GiftObject>(obj));
  obj->Parse(command);
  obj->Activate(true);
  return true;
}

}  // namespace avs
