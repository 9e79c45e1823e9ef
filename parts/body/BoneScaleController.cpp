/*
 * Scales an avatar's bones to a named preset and can take that scaling back. The preset name and
 * the postfix are stored separately, and setting either one runs the whole application again, so
 * they may arrive in any order. Each run combines them into one name, looks for the first setting
 * that lists it, and remembers the bones it scaled so that the next run can reset them.
 */
#include "parts/body/BoneScaleController.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/springbone/SpringBone.h"
#include "engine/text/Text.h"

namespace avs {

const engine::TypeInfo& BoneScaleSetting::BoneScaleData::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<BoneScaleData>("BoneScaleSetting.BoneScaleData")
                                        .Field("shortName", &BoneScaleData::shortName)
                                        .Field("boneName", &BoneScaleData::boneName)
                                        .Field("boneScale", &BoneScaleData::boneScale)
                                        .Build();
  return t;
}

const engine::TypeInfo& BoneScaleSetting::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<BoneScaleSetting>("BoneScaleSetting")
                                        .Field("presetNames", &BoneScaleSetting::presetNames)
                                        .Field("boneSettings", &BoneScaleSetting::boneSettings)
                                        .Build();
  return t;
}

const engine::TypeInfo& BoneScaleVariant::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<BoneScaleVariant>("BoneScaleVariant")
                                        .Field("boneScaleSettings", &BoneScaleVariant::boneScaleSettings)
                                        .Field("preNormalizeBoneNames", &BoneScaleVariant::preNormalizeBoneNames)
                                        .Build();
  return t;
}

// The result is a reference, so the empty case needs a string that outlives the call; the static
// one serves for that.
const std::string& BoneScaleSetting::presetName() const {
  static const std::string none;
  return presetNames.empty() ? none : presetNames.front();
}

bool BoneScaleSetting::Match(std::string_view name) const {
  return std::find(presetNames.begin(), presetNames.end(), name) != presetNames.end();
}

std::string BoneScaleController::State::ModifiedPresetName() const {
  if (!presetName || presetName->empty()) return {};
  // The piece count keeps a name that already carries a postfix from getting a second one:
  // "f_Small" splits into 2 pieces and becomes "f_Small_LongNeck", while "f_Small_LongNeck" splits
  // into 3 and is returned as it is.
  if (engine::text::Split(*presetName, '_').size() > 2 || !postfix || postfix->empty()) return *presetName;
  return *presetName + *postfix;
}

BoneScaleController::BoneScaleController(engine::GameObject& root, std::shared_ptr<const BoneScaleVariant> variant)
    : root_(&root), variant_(std::move(variant)) {}

void BoneScaleController::SetBoneScale(std::string_view presetName) {
  current_.presetName = std::string(presetName);
  Apply();
}

// With no preset name stored yet the combined name stays empty, so the postfix simply waits in the
// state until a preset is set.
void BoneScaleController::SetPostfix(std::string_view postfix) {
  current_.postfix = std::string(postfix);
  Apply();
}

void BoneScaleController::Apply() {
  engine::GameObject* root = root_.get();
  if (!root) return;
  // The reset has to come before the cache is cleared, since the cache is the record of which
  // bones the last preset touched. Bones destroyed in the meantime read as null and are skipped.
  for (const auto& ref : cache_)
    if (engine::Transform* t = ref.get()) t->setLocalScale(glm::vec3(1));
  cache_.clear();
  if (variant_)
    for (const auto& path : variant_->preNormalizeBoneNames)
      if (engine::Transform* t = root->transform().Find(path)) t->setLocalScale(glm::vec3(1));
  std::vector<engine::SpringBone*> paused;
  // Only the spring bones that are enabled now are recorded, so those switched off elsewhere are
  // still off after the change.
  for (auto* bone : root->GetComponentsInChildren<engine::SpringBone>(false))
    if (bone->enabled()) {
      bone->setEnabled(false);
      paused.push_back(bone);
    }
  const std::string name = current_.ModifiedPresetName();
  if (variant_) {
    auto it = std::find_if(variant_->boneScaleSettings.begin(), variant_->boneScaleSettings.end(),
                           [&](const BoneScaleSetting& s) { return s.Match(name); });
    // When no setting matches, the bones reset above stay at (1, 1, 1) and the cache stays empty.
    // A bone that is also in the normalise list ends with the preset's scale because this write
    // comes last.
    if (it != variant_->boneScaleSettings.end())
      for (const auto& data : it->boneSettings)
        if (engine::Transform* t = root->transform().Find(data.boneName)) {
          t->setLocalScale(data.boneScale);
          cache_.emplace_back(t);
        }
  }
  for (auto* bone : paused) bone->setEnabled(true);
}

}  // namespace avs
