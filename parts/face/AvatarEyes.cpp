#include "parts/face/AvatarEyes.h"

#include "engine/core/GameObject.h"
#include "parts/blendshapes/AvatarShapeShifter.h"
#include "parts/face/PartsBrows.h"
#include "parts/face/PartsEyes.h"
#include "parts/hair/PartsHair.h"
#include "common/Utility.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

const TypeInfo& AvatarEyes::Preset::StaticType() {
  static const TypeInfo t = TypeBuilder<Preset>("AvatarEyes.Preset")
                                .Field("meshReplaceTargets", &Preset::meshReplaceTargets)
                                .Field("blendShapeTargets", &Preset::blendShapeTargets)
                                .Field("emotions", &Preset::emotions)
                                .Field("blinks", &Preset::blinks)
                                .Build();
  return t;
}

const TypeInfo& AvatarEyes::Blow::StaticType() {
  static const TypeInfo t = TypeBuilder<Blow>("AvatarEyes.Blow")
                                .Field("skin", &Blow::skin)
                                .Field("shaderName", &Blow::shaderName)
                                .Build();
  return t;
}

const TypeInfo& AvatarEyes::StaticType() {
  static const TypeInfo t = TypeBuilder<AvatarEyes>("AvatarEyes")
                                .Base<engine::Behaviour>()
                                .Field("preset", &AvatarEyes::preset)
                                .Field("blows", &AvatarEyes::blows)
                                .Build();
  return t;
}

void AvatarEyes::Build(engine::GameObject& root) {
  root_ = &root;
  proxy_ = std::make_unique<BlendShapeProxy>(*this, &preset.blendShapeTargets);
}

namespace {

// Each avatar bag takes the tuples of the part's bag on the renderer of the same name.
void TakeTuples(const std::vector<BlendShapeBag>& bags, std::vector<BlendShapeBag>& targets) {
  for (BlendShapeBag& target : targets) {
    const auto* own = target.skin.get();
    if (!own) continue;
    for (const BlendShapeBag& bag : bags)
      if (const auto* r = bag.skin.get(); r && r->gameObject().name() == own->gameObject().name()) {
        target.tuples = bag.tuples;
        break;
      }
  }
}

}  // namespace

void AvatarEyes::Replace(const IHeadParts& parts) {
  if (const auto* eyes = dynamic_cast<const PartsEyes*>(&parts)) {
    if (engine::GameObject* root = root_.get()) Utility::CopySkinAll(*root, eyes->meshReplaceTargets, preset.meshReplaceTargets);
    TakeTuples(eyes->blendShapeTargets, preset.blendShapeTargets);
    if (proxy_) proxy_->MarkBagsChanged();
  } else if (const auto* brows = dynamic_cast<const PartsBrows*>(&parts)) {
    stationary.browTex = brows->texture;
  } else if (const auto* hair = dynamic_cast<const PartsHair*>(&parts)) {
    stationary.blowLayer = hair->blowLayer;
  }
}

void AvatarEyes::UpdateBlendShapeTargets(const std::vector<BlendShapeBag>& bags) {
  if (AvatarShapeShifter::UpdateBlendShapeTargets({preset.emotions.get(), preset.blinks.get()}, bags,
                                                  preset.blendShapeTargets) &&
      proxy_)
    proxy_->MarkBagsChanged();
}

void AvatarEyes::ApplyBlendShape() {
  if (!proxy_) return;
  // The present state again: every emotion shape off but the present one, the blinks as they are.
  static const char* const kEmotionTargets[] = {"", "Happy", "Sad"};
  const int e = stationary.emotion >= 0 && stationary.emotion < 3 ? stationary.emotion : 0;
  if (preset.emotions)
    for (const auto& a : preset.emotions->addresses) proxy_->SetValue(a, a.target == kEmotionTargets[e] && e != 0 ? 1.0f : 0.0f);
  if (preset.blinks)
    for (const auto& a : preset.blinks->addresses)
      proxy_->SetValue(a, a.target == "Left" ? stationary.left : a.target == "Right" ? stationary.right : 0.0f);
  proxy_->Apply();
}

void AvatarEyes::Reflesh() { ApplyBrow(); }

void AvatarEyes::ApplyBrow() {
  for (const Blow& blow : blows) {
    engine::SkinnedMeshRenderer* r = blow.skin.get();
    if (!r) continue;
    for (const auto& m : r->sharedMaterials) {
      if (!m || !m->shader() || m->shader()->name != blow.shaderName) continue;
      if (stationary.browTex) m->SetTexture("_MainTex", stationary.browTex);
      m->SetFloat("_ZBlowLayer", static_cast<float>(stationary.blowLayer));
    }
  }
}

}  // namespace avs
