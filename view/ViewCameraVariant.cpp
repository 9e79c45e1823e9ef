/*
 * Finds an authored camera preset by name and hands out a working ViewCameraPreset built from it.
 * The working object is made on the first request and cached at the same index as its variant, so
 * later requests return the same one.
 */
#include "view/ViewCameraVariant.h"

#include "engine/log/Debug.h"
#include "engine/log/LogText.h"

namespace avs {

using engine::TypeBuilder;

const engine::TypeInfo& ViewCameraVariant::Preset::StaticType() {
  // These registered fields are the ones GetPresetByName copies into the working preset.
  static const engine::TypeInfo t = TypeBuilder<Preset>("ViewCameraVariant.Preset")
                                        .Field("usePreset", &Preset::usePreset)
                                        .Field("optimizeRuntime", &Preset::optimizeRuntime)
                                        .Field("statuses", &Preset::statuses)
                                        .Field("scaler", &Preset::scaler)
                                        .Build();
  return t;
}

const engine::TypeInfo& ViewCameraVariant::BoneScaleVariant::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<BoneScaleVariant>("ViewCameraVariant.BoneScaleVariant")
                                        .Field("presetName", &BoneScaleVariant::presetName)
                                        .Field("preset", &BoneScaleVariant::preset)
                                        .Build();
  return t;
}

const engine::TypeInfo& ViewCameraVariant::StaticType() {
  static const engine::TypeInfo t =
      TypeBuilder<ViewCameraVariant>("ViewCameraVariant").Field("variants", &ViewCameraVariant::variants).Build();
  return t;
}

std::shared_ptr<ViewCameraPreset> ViewCameraVariant::GetPresetByName(std::string_view presetName) const {
  for (size_t i = 0; i < variants.size(); ++i) {
    // Names must match exactly, including letter case; among duplicates the first one is used.
    if (variants[i].presetName != presetName) continue;
    // The cache is matched by position, so variants must not be reordered once presets have been
    // made.
    if (made_.size() <= i) made_.resize(variants.size());
    if (!made_[i]) {
      const Preset& authored = variants[i].preset;
      auto preset = std::make_shared<ViewCameraPreset>();
      preset->usePreset = authored.usePreset;
      preset->optimizeRuntime = authored.optimizeRuntime;
      // Statuses and scaler are copied, so Reset or OptimizeRuntime on the working preset leaves
      // the authored values alone.
      preset->data->statuses = authored.statuses;
      preset->data->scaler = authored.scaler;
      made_[i] = std::move(preset);
    }
    // Callers share this object, so a change made by one is seen by the others and by later
    // lookups.
    return made_[i];
  }
  // An unknown name is logged and gives null, which the caller has to handle.
  engine::Debug::LogWarning("preset not found: " + engine::LogText::Quoted(presetName));
  return nullptr;
}

}  // namespace avs
