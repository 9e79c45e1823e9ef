// Reflection of the head, face, hair and clothes part components and their records.
#include "engine/log/Debug.h"
#include "parts/face/PartsBrows.h"
#include "parts/clothes/PartsClothes.h"
#include "parts/face/PartsEyes.h"
#include "parts/face/PartsFacePaint.h"
#include "parts/hair/PartsHair.h"
#include "parts/face/PartsHead.h"
#include "parts/PartsModelSetting.h"
#include "parts/face/PartsMouth.h"
#include "parts/face/PartsNose.h"
#include "parts/clothes/PartsSetupOrTops.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

const TypeInfo& OverrideTexture::StaticType() {
  static const TypeInfo t = TypeBuilder<OverrideTexture>("OverrideTexture")
                                .Field("index", &OverrideTexture::index)
                                .Field("name", &OverrideTexture::name)
                                .Field("texture", &OverrideTexture::texture)
                                .Build();
  return t;
}

const TypeInfo& OverrideMaterial::StaticType() {
  static const TypeInfo t = TypeBuilder<OverrideMaterial>("OverrideMaterial")
                                .Field("name", &OverrideMaterial::name)
                                .Field("index", &OverrideMaterial::index)
                                .Field("material", &OverrideMaterial::material)
                                .Build();
  return t;
}

void OverrideMaterial::ApplyAll(const std::vector<OverrideMaterial>& overrides,
                                const std::vector<engine::Ref<engine::GameObject>>& targets) {
  for (const OverrideMaterial& o : overrides) {
    engine::SkinnedMeshRenderer* found = nullptr;
    for (const auto& t : targets) {
      const engine::GameObject* go = t.get();
      if (!go) continue;
      for (auto* r : go->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
        if (r->gameObject().name() == o.name) {
          found = r;
          break;
        }
      if (found) break;
    }
    if (!found) continue;
    if (o.index < 0 || o.index >= static_cast<int>(found->sharedMaterials.size())) {
      engine::Debug::LogWarning("OverrideMaterial: \"" + o.name + "\" has no material slot " + std::to_string(o.index) +
                                "; ignoring");
      continue;
    }
    found->sharedMaterials[size_t(o.index)] = o.material;
  }
}

const TypeInfo& PartsHead::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsHead>("PartsHead")
                                .Base<engine::Behaviour>()
                                .Field("mixture", &PartsHead::mixture)
                                .Field("meshReplaceTargets", &PartsHead::meshReplaceTargets)
                                .Field("boneScalePresetPostfix", &PartsHead::boneScalePresetPostfix)
                                .Field("blendShapeTargets", &PartsHead::blendShapeTargets)
                                .Build();
  return t;
}

const TypeInfo& PartsEyes::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsEyes>("PartsEyes")
                                .Base<engine::Behaviour>()
                                .Field("meshReplaceTargets", &PartsEyes::meshReplaceTargets)
                                .Field("blendShapeTargets", &PartsEyes::blendShapeTargets)
                                .Field("overrideMaterials", &PartsEyes::overrideMaterials)
                                .Build();
  return t;
}

const TypeInfo& PartsMouth::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsMouth>("PartsMouth")
                                .Base<engine::Behaviour>()
                                .Field("meshReplaceTargets", &PartsMouth::meshReplaceTargets)
                                .Field("blendShapeTargets", &PartsMouth::blendShapeTargets)
                                .Build();
  return t;
}

const TypeInfo& PartsNose::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsNose>("PartsNose")
                                .Base<engine::Behaviour>()
                                .Field("blendShapeTargets", &PartsNose::blendShapeTargets)
                                .Field("main", &PartsNose::main)
                                .Build();
  return t;
}

const TypeInfo& PartsFacePaint::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsFacePaint>("PartsFacePaint")
                                .Base<engine::Behaviour>()
                                .Field("blendShapeTargets", &PartsFacePaint::blendShapeTargets)
                                .Field("sub", &PartsFacePaint::sub)
                                .Field("mask", &PartsFacePaint::mask)
                                .Build();
  return t;
}

const TypeInfo& PartsBrows::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsBrows>("PartsBrows")
                                .Base<engine::Behaviour>()
                                .Field("blendShapeTargets", &PartsBrows::blendShapeTargets)
                                .Field("texture", &PartsBrows::texture)
                                .Build();
  return t;
}

const TypeInfo& PartsHair::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsHair>("PartsHair")
                                .Base<engine::Behaviour>()
                                .Field("blendShapeTargets", &PartsHair::blendShapeTargets)
                                .Field("ornament", &PartsHair::ornament)
                                .Field("blowLayer", &PartsHair::blowLayer)
                                .Field("skin", &PartsHair::skin)
                                .Build();
  return t;
}

const TypeInfo& PartsClothes::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsClothes>("PartsClothes")
                                .Base<engine::Behaviour>()
                                .Field("blendShapeTargets", &PartsClothes::blendShapeTargets)
                                .Field("clothesType", &PartsClothes::clothesType)
                                .Field("skin", &PartsClothes::skin)
                                .Build();
  return t;
}

PartsType PartsClothes::GetPartsType() const {
  const auto* setting = gameObject().GetComponent<PartsModelSetting>();
  return setting ? setting->partsType : PartsType::Body;
}

const TypeInfo& PartsSetupOrTops::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsSetupOrTops>("PartsSetupOrTops")
                                .Base<engine::Behaviour>()
                                .Field("useSetup", &PartsSetupOrTops::useSetup)
                                .Field("avatar", &PartsSetupOrTops::avatar)
                                .Field("bustPresets", &PartsSetupOrTops::bustPresets)
                                .Field("hairReshape", &PartsSetupOrTops::hairReshape)
                                .Build();
  return t;
}

}  // namespace avs
