#include "parts/face/AvatarHead.h"

#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "parts/face/PartsEyes.h"
#include "parts/face/PartsFacePaint.h"
#include "parts/face/PartsHead.h"
#include "parts/face/PartsNose.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

const TypeInfo& AvatarHead::Preset::StaticType() {
  static const TypeInfo t =
      TypeBuilder<Preset>("AvatarHead.Preset").Base<FacePreset>().Field("heads", &Preset::heads).Build();
  return t;
}

const TypeInfo& AvatarHead::TextureReplacer::StaticType() {
  static const TypeInfo t = TypeBuilder<TextureReplacer>("AvatarHead.TextureReplacer")
                                .Field("skin", &TextureReplacer::skin)
                                .Field("index", &TextureReplacer::index)
                                .Build();
  return t;
}

const TypeInfo& AvatarHead::StaticType() {
  static const TypeInfo t = TypeBuilder<AvatarHead>("AvatarHead")
                                .Base<engine::Behaviour>()
                                .Field("preset", &AvatarHead::preset)
                                .Field("coloredRenderers", &AvatarHead::coloredRenderers)
                                .Field("nose", &AvatarHead::nose)
                                .Field("facePaint", &AvatarHead::facePaint)
                                .Build();
  return t;
}

void AvatarHead::Build(engine::GameObject& root) {
  face_.Build(*this, root, preset);
  overrideMaterials.clear();
  current = State{};
}

void AvatarHead::Replace(const IHeadParts& parts, SkinBinder& binder) {
  if (const auto* head = dynamic_cast<const PartsHead*>(&parts)) {
    face_.Replace(binder, head->meshReplaceTargets, nullptr);
    current.mixture = head->mixture;
    current.boneScalePresetPostfix = head->boneScalePresetPostfix;
  } else if (const auto* eyes = dynamic_cast<const PartsEyes*>(&parts)) {
    overrideMaterials = eyes->overrideMaterials;
  } else if (const auto* nose = dynamic_cast<const PartsNose*>(&parts)) {
    current.noseTex = nose->main;
  } else if (const auto* paint = dynamic_cast<const PartsFacePaint*>(&parts)) {
    current.facePaintSub = paint->sub;
  }
}

void AvatarHead::UpdateBlendShapeTargets(const std::vector<BlendShapeBag>& bags) {
  face_.UpdateBlendShapeTargets({preset.heads.get()}, bags);
}

void AvatarHead::ApplyBlendShape() {
  BlendShapeProxy* proxy = face_.proxy();
  if (!current.mixture || !proxy) return;
  for (const auto& pair : current.mixture->mix) {
    const BlendShapeAddress* address = nullptr;
    if (preset.heads)
      for (const auto& a : preset.heads->addresses)
        if (a.target == pair.target) {
          address = &a;
          break;
        }
    if (!address) {
      if (reportedTargets_.insert(pair.target).second)
        engine::Debug::LogWarning("AvatarHead: no face-shape address for \"" + pair.target + "\"; ignoring it");
      continue;
    }
    proxy->SetValue(*address, pair.value);
  }
  proxy->Apply();
}

void AvatarHead::OvrrideMaterials() { OverrideMaterial::ApplyAll(overrideMaterials, preset.meshReplaceTargets); }

namespace {

void SetTexture(const std::vector<AvatarHead::TextureReplacer>& where, const OverrideTexture& texture) {
  for (const auto& replacer : where) {
    engine::SkinnedMeshRenderer* r = replacer.skin.get();
    if (!r) continue;
    const auto& materials = r->materials();
    if (replacer.index < 0 || replacer.index >= static_cast<int>(materials.size()) ||
        !materials[size_t(replacer.index)]) {
      engine::Debug::LogWarning("AvatarHead: \"" + r->gameObject().name() + "\" has no material slot " +
                                std::to_string(replacer.index) + "; ignoring");
      continue;
    }
    materials[size_t(replacer.index)]->SetTexture(texture.name, texture.texture);
  }
}

}  // namespace

void AvatarHead::Reflesh() {
  if (current.noseTex) SetTexture(nose, *current.noseTex);
  if (current.facePaintSub) SetTexture(facePaint, *current.facePaintSub);
}

}  // namespace avs
