/*
 * Puts garment meshes onto the avatar's renderers and decides which of those renderers show. Build
 * must run first, as it stores the root that mesh copying needs and the model's own bust presets.
 * Replace takes in one garment: it updates the state for a set or tops and copies the mesh, but
 * leaves visibility and bust scale alone. Reflesh turns the stored state into visible objects,
 * bone scales and spring-bone switches, so it has to follow a Replace for the change to show.
 */
#include "parts/clothes/AvatarClothes.h"

#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "parts/clothes/PartsClothes.h"
#include "parts/clothes/PartsSetupOrTops.h"
#include "common/Utility.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

const TypeInfo& AvatarClothes::Skin::StaticType() {
  static const TypeInfo t = TypeBuilder<Skin>("AvatarClothes.Skin")
                                .Field("setup", &Skin::setup)
                                .Field("tops", &Skin::tops)
                                .Field("bottoms", &Skin::bottoms)
                                .Field("body", &Skin::body)
                                .Field("socks", &Skin::socks)
                                .Field("shoes", &Skin::shoes)
                                .Build();
  return t;
}

const TypeInfo& AvatarClothes::Busts::ScalePreset::StaticType() {
  static const TypeInfo t = TypeBuilder<ScalePreset>("AvatarClothes.Busts.ScalePreset")
                                .Field("key", &ScalePreset::key)
                                .Field("scale", &ScalePreset::scale)
                                .Field("useBones", &ScalePreset::useBones)
                                .Build();
  return t;
}

const TypeInfo& AvatarClothes::Busts::StaticType() {
  static const TypeInfo t = TypeBuilder<Busts>("AvatarClothes.Busts")
                                .Field("left", &Busts::left)
                                .Field("right", &Busts::right)
                                .Field("bones", &Busts::bones)
                                .Field("presets", &Busts::presets)
                                .Build();
  return t;
}

const TypeInfo& AvatarClothes::StaticType() {
  static const TypeInfo t = TypeBuilder<AvatarClothes>("AvatarClothes")
                                .Base<engine::Behaviour>()
                                .Field("skin", &AvatarClothes::skin)
                                .Field("busts", &AvatarClothes::busts)
                                .Build();
  return t;
}

void AvatarClothes::Build(engine::GameObject& root) {
  root_ = &root;
  // This copy must be taken before a garment is put on, because Replace overwrites `busts.presets`
  // and comes back to this copy for garments without presets.
  defaultBustPresets_ = busts.presets;
}

void AvatarClothes::Replace(const IHeadParts& parts, SkinBinder& binder) {
  const auto* clothes = dynamic_cast<const PartsClothes*>(&parts);
  if (!clothes) return;
  // Two separate values steer this method: the part type decides whether garment settings are
  // read, and `clothesType` decides which renderer receives the mesh.
  const PartsType type = clothes->GetPartsType();
  if (type == PartsType::Set || type == PartsType::Tops) {
    if (const auto* setup = clothes->gameObject().GetComponent<PartsSetupOrTops>()) {
      current.useSetup = setup->useSetup;
      current.avatar = setup->avatar;
      // Presets are swapped as a whole list, never merged: a garment with one preset leaves only
      // that one to choose from. An empty list brings back the model's own, so the previous
      // garment's presets do not linger.
      busts.presets = setup->bustPresets.empty() ? defaultBustPresets_ : setup->bustPresets;
    } else {
      // After this message the earlier garment's settings stay in force, and the mesh is still
      // copied below.
      engine::Debug::LogError("AvatarClothes: \"" + clothes->gameObject().name() +
                              "\" is a set or tops without PartsSetupOrTops; its garment settings are skipped");
    }
  }
  // Points at the slot to fill. It stays null for a value outside the enumeration, and the method
  // then ends without copying. `skin.body` has no case here, so garments do not replace it.
  engine::Ref<engine::SkinnedMeshRenderer>* target = nullptr;
  switch (clothes->clothesType) {
    case PartsClothes::ClothesType::Setup: target = &skin.setup; break;
    case PartsClothes::ClothesType::Tops: target = &skin.tops; break;
    case PartsClothes::ClothesType::Bottoms: target = &skin.bottoms; break;
    case PartsClothes::ClothesType::Socks: target = &skin.socks; break;
    case PartsClothes::ClothesType::Shoes: target = &skin.shoes; break;
  }
  if (!target) return;
  if (engine::GameObject* root = root_.get()) binder.Copy(*root, clothes->skin.get(), target->get());
}

void AvatarClothes::SetBustScale(const std::string& key) {
  current.bustPresetKey = key;
  Reflesh();
}

// `current.bustPresetKey` starts as "f_Medium", so that preset is applied even if SetBustScale has
// never been called.
void AvatarClothes::Reflesh() {
  for (const auto& preset : busts.presets) {
    // The first preset with the key is applied and the search ends. When none has it, the bust
    // scale and the spring bones keep what they had, while visibility is still updated below.
    if (preset.key != current.bustPresetKey) continue;
    if (engine::Transform* l = busts.left.get()) l->setLocalScale(preset.scale);
    if (engine::Transform* r = busts.right.get()) r->setLocalScale(preset.scale);
    for (const auto& bone : busts.bones)
      if (engine::SpringBone* b = bone.get()) b->setEnabled(preset.useBones);
    break;
  }
  auto show = [](const engine::Ref<engine::SkinnedMeshRenderer>& r, bool active) {
    if (engine::SkinnedMeshRenderer* s = r.get()) s->gameObject().SetActive(active);
  };
  show(skin.setup, current.useSetup);
  // The set and the separate garments exclude each other: with `useSetup` true the set shows and
  // tops, bottoms, socks and shoes are all hidden; with false it is the reverse.
  for (const auto* r : {&skin.tops, &skin.bottoms, &skin.socks, &skin.shoes}) show(*r, !current.useSetup);
  show(skin.body, false);
}

}  // namespace avs
