/*
 * Swaps the hair mesh of an avatar and reshapes it for clothes and caps. Replace copies a hair
 * part's mesh at once but only records a setup's reshape, which reaches the renderer with the next
 * Reflesh or SetCap. Cap and setup requests are kept apart in `current` and merged on each apply,
 * so one can change without losing the other.
 */
#include "parts/hair/AvatarHair.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "parts/clothes/PartsClothes.h"
#include "parts/hair/PartsHair.h"
#include "parts/clothes/PartsSetupOrTops.h"
#include "common/Utility.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

const TypeInfo& AvatarHair::Reshape::StaticType() {
  static const TypeInfo t =
      TypeBuilder<Reshape>("AvatarHair.Reshape").Field("remove", &Reshape::remove).Field("rate", &Reshape::rate).Build();
  return t;
}

const TypeInfo& AvatarHair::StaticType() {
  static const TypeInfo t =
      TypeBuilder<AvatarHair>("AvatarHair").Base<engine::Behaviour>().Field("skin", &AvatarHair::skin).Build();
  return t;
}

void AvatarHair::Replace(const IHeadParts& parts, SkinBinder& binder) {
  if (const auto* hair = dynamic_cast<const PartsHair*>(&parts)) {
    // Hair is copied only after Build has set the root.
    if (engine::GameObject* root = root_.get()) binder.Copy(*root, hair->skin.get(), skin.get());
  } else if (const auto* clothes = dynamic_cast<const PartsClothes*>(&parts)) {
    if (const auto* setup = clothes->gameObject().GetComponent<PartsSetupOrTops>()) current.reshapeBySetup = setup->hairReshape;
  }
}

void AvatarHair::SetCap(const Reshape& reshape) {
  current.reshapeByCap = reshape;
  ApplyReshape();
}

void AvatarHair::ApplyReshape() {
  engine::SkinnedMeshRenderer* r = skin.get();
  if (!r) return;
  const bool remove = current.reshapeByCap.remove || current.reshapeBySetup.remove;
  // The larger rate wins; they are not added: 30 and 100 give 100.
  const float weight = std::max(current.reshapeByCap.rate, current.reshapeBySetup.rate);
  // Writing 0 as well brings the hair back once neither asks for removal.
  for (const auto& m : r->materials())
    if (m) m->SetFloat("_Discard", remove ? 1.0f : 0.0f);
  const int count = r->sharedMesh ? r->sharedMesh->blendShapeCount() : 0;
  for (int i = 0; i < count; ++i) r->SetBlendShapeWeight(i, weight);
}

}  // namespace avs
