#include "parts/face/AvatarMouth.h"

#include "engine/core/GameObject.h"
#include "parts/blendshapes/AvatarShapeShifter.h"
#include "parts/face/PartsEyes.h"
#include "parts/face/PartsMouth.h"
#include "common/Utility.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

const TypeInfo& AvatarMouth::Preset::StaticType() {
  static const TypeInfo t = TypeBuilder<Preset>("AvatarMouth.Preset")
                                .Field("meshReplaceTargets", &Preset::meshReplaceTargets)
                                .Field("blendShapeTargets", &Preset::blendShapeTargets)
                                .Field("emotions", &Preset::emotions)
                                .Field("opens", &Preset::opens)
                                .Build();
  return t;
}

const TypeInfo& AvatarMouth::StaticType() {
  static const TypeInfo t = TypeBuilder<AvatarMouth>("AvatarMouth")
                                .Base<engine::Behaviour>()
                                .Field("preset", &AvatarMouth::preset)
                                .Build();
  return t;
}

void AvatarMouth::Build(engine::GameObject& root) {
  root_ = &root;
  proxy_ = std::make_unique<BlendShapeProxy>(*this, &preset.blendShapeTargets);
  overrideMaterials.clear();
}

void AvatarMouth::Replace(const IHeadParts& parts) {
  if (const auto* mouth = dynamic_cast<const PartsMouth*>(&parts)) {
    if (engine::GameObject* root = root_.get()) Utility::CopySkinAll(*root, mouth->meshReplaceTargets, preset.meshReplaceTargets);
    for (BlendShapeBag& target : preset.blendShapeTargets) {
      const auto* own = target.skin.get();
      if (!own) continue;
      for (const BlendShapeBag& bag : mouth->blendShapeTargets)
        if (const auto* r = bag.skin.get(); r && r->gameObject().name() == own->gameObject().name()) {
          target.tuples = bag.tuples;
          break;
        }
    }
    if (proxy_) proxy_->MarkBagsChanged();
  } else if (const auto* eyes = dynamic_cast<const PartsEyes*>(&parts)) {
    overrideMaterials = eyes->overrideMaterials;
  }
}

void AvatarMouth::UpdateBlendShapeTargets(const std::vector<BlendShapeBag>& bags) {
  if (AvatarShapeShifter::UpdateBlendShapeTargets({preset.emotions.get(), preset.opens.get()}, bags,
                                                  preset.blendShapeTargets) &&
      proxy_)
    proxy_->MarkBagsChanged();
}

void AvatarMouth::ApplyBlendShape() {
  if (!proxy_) return;
  // A closed mouth with the normal expression: every emotion and vowel shape off.
  if (preset.emotions)
    for (const auto& a : preset.emotions->addresses) proxy_->SetValue(a, a.target.empty() ? 1.0f : 0.0f);
  if (preset.opens)
    for (const auto& a : preset.opens->addresses) proxy_->SetValue(a, 0.0f);
  proxy_->Apply();
}

void AvatarMouth::OvrrideMaterials() { OverrideMaterial::ApplyAll(overrideMaterials, preset.meshReplaceTargets); }

}  // namespace avs
