#include "parts/face/AvatarMouth.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "parts/face/PartsEyes.h"
#include "parts/face/PartsMouth.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

const TypeInfo& AvatarMouth::Preset::StaticType() {
  static const TypeInfo t = TypeBuilder<Preset>("AvatarMouth.Preset")
                                .Base<FacePreset>()
                                .Field("emotions", &Preset::emotions)
                                .Field("opens", &Preset::opens)
                                .Build();
  return t;
}

const TypeInfo& AvatarMouth::StaticType() {
  static const TypeInfo t =
      TypeBuilder<AvatarMouth>("AvatarMouth").Base<engine::Behaviour>().Field("preset", &AvatarMouth::preset).Build();
  return t;
}

void AvatarMouth::Build(engine::GameObject& root) {
  face_.Build(*this, root, preset);
  overrideMaterials.clear();
  useExtra_ = false;
  canLipSync_ = true;
}

void AvatarMouth::Replace(const IHeadParts& parts, SkinBinder& binder) {
  if (const auto* mouth = dynamic_cast<const PartsMouth*>(&parts)) {
    face_.Replace(binder, mouth->meshReplaceTargets, &mouth->blendShapeTargets);
  } else if (const auto* eyes = dynamic_cast<const PartsEyes*>(&parts)) {
    overrideMaterials = eyes->overrideMaterials;
  }
}

void AvatarMouth::UpdateBlendShapeTargets(const std::vector<BlendShapeBag>& bags) {
  face_.UpdateBlendShapeTargets({preset.emotions.get(), preset.opens.get()}, bags);
}

void AvatarMouth::SetMouthWeight(std::string_view key, float value) {
  if (!std::isfinite(value)) return;
  // Assigning into the kept strings reuses their buffers: vowel keys never allocate.
  stationary.mouthKey.assign(key);
  stationary.open = std::clamp(value, 0.0f, 1.0f);
  if (canLipSync_) {
    extra.mouthKey.assign(key);
    extra.open = stationary.open;
  }
  Apply(false);
}

void AvatarMouth::SetEmotion(EmotionType emotion, EmotionSubType sub) {
  if (sub != EmotionSubType::All && sub != EmotionSubType::Mouth) return;
  stationary.emotion = emotion;
  stationary.mouthKey.assign("x");
  stationary.open = 0;
  if (canLipSync_) extra = stationary;
  Apply(false);
}

void AvatarMouth::SetExtra(const AnimationCommand& command) {
  if (!command.valid || canLipSync_ || command.useBlendShape) return;
  extra.emotion = command.mouthEmotion;
  extra.mouthKey = command.mouthKey;
  if (std::isfinite(command.mouthOpen)) extra.open = std::clamp(command.mouthOpen, 0.0f, 1.0f);
  Apply(true);
}

void AvatarMouth::SetFacialEvent(const FacialEvent& event) {
  if (event.type == FacialEventType::Start) {
    canLipSync_ = !event.forceStopLipSync;
    useExtra_ = true;
    extra = stationary;
    Apply(true);
  } else if (event.type == FacialEventType::End) {
    canLipSync_ = !event.forceStopLipSync;
    useExtra_ = false;
    stationary.mouthKey.assign("x");
    stationary.open = 0;
    Apply(true);
  }
}

void AvatarMouth::Apply(bool force) {
  if (!canLipSync_ && !force) return;
  BlendShapeProxy* proxy = face_.proxy();
  if (!proxy) return;
  const State& s = current();
  face_.ShowOne(preset.emotions.get(), FaceMeshes::EmotionTarget(s.emotion), 1 - s.open);
  face_.ShowOne(preset.opens.get(), s.mouthKey, s.open);
  proxy->Apply();
}

void AvatarMouth::OvrrideMaterials() { OverrideMaterial::ApplyAll(overrideMaterials, preset.meshReplaceTargets); }

}  // namespace avs
