#include "parts/face/FaceMeshes.h"

#include "parts/blendshapes/AvatarShapeShifter.h"

namespace avs {

const engine::TypeInfo& FacePreset::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<FacePreset>("FacePreset")
                                        .Field("meshReplaceTargets", &FacePreset::meshReplaceTargets)
                                        .Field("blendShapeTargets", &FacePreset::blendShapeTargets)
                                        .Build();
  return t;
}

void FaceMeshes::Build(engine::Component& owner, engine::GameObject& root, FacePreset& preset) {
  root_ = &root;
  preset_ = &preset;
  proxy_ = std::make_unique<BlendShapeProxy>(owner, &preset.blendShapeTargets);
}

void FaceMeshes::Replace(SkinBinder& binder, const std::vector<engine::Ref<engine::GameObject>>& meshes,
                         const std::vector<BlendShapeBag>* tuples) {
  if (!preset_) return;
  if (engine::GameObject* root = root_.get()) binder.CopyAll(*root, meshes, preset_->meshReplaceTargets);
  if (tuples) AvatarShapeShifter::TakeTuples(*tuples, preset_->blendShapeTargets);
  proxy_->MarkBagsChanged();  // the face renderers took new meshes
}

void FaceMeshes::UpdateBlendShapeTargets(const std::vector<const BlendShapeAddressBook*>& books,
                                         const std::vector<BlendShapeBag>& bags) {
  if (preset_ && AvatarShapeShifter::UpdateBlendShapeTargets(books, bags, preset_->blendShapeTargets))
    proxy_->MarkBagsChanged();
}

void FaceMeshes::ShowOne(const BlendShapeAddressBook* book, std::string_view target, float weight) {
  if (!book || !proxy_) return;
  const BlendShapeAddress* shown = nullptr;
  for (const auto& a : book->addresses)
    if (a.target == target) {
      shown = &a;
      break;
    }
  for (const auto& a : book->addresses) proxy_->SetValue(a, &a == shown ? weight : 0.0f);
}

std::string_view FaceMeshes::EmotionTarget(EmotionType emotion) {
  switch (emotion) {
    case EmotionType::Happy: return "Happy";
    case EmotionType::Sad: return "Sad";
    default: return "";
  }
}

}  // namespace avs
