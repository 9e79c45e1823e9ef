/*
 * Ties humanoid bone names to the transforms of one model. Resolve runs through the listed
 * entries, checks each name against the fixed name list, finds its path below the root and
 * collects the hits in a Bones object. MissingRequired then tests such a result against the
 * shorter required list, so it belongs after Resolve. A bad entry is skipped and does not stop the
 * rest.
 */
#include "engine/anim/HumanoidBoneMap.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

const TypeInfo& HumanoidBoneMap::Entry::StaticType() {
  static const TypeInfo t =
      TypeBuilder<Entry>("HumanoidBoneMap.Entry").Field("bone", &Entry::bone).Field("path", &Entry::path).Build();
  return t;
}

const TypeInfo& HumanoidBoneMap::StaticType() {
  static const TypeInfo t = TypeBuilder<HumanoidBoneMap>("HumanoidBoneMap").Field("bones", &HumanoidBoneMap::bones).Build();
  return t;
}

// The views point at string literals, so they stay valid for the whole run.
const std::vector<std::string_view>& HumanoidBoneMap::BoneNames() {
  // VRM 0.x humanoid bone names.
  static const std::vector<std::string_view> names = {
      "hips", "leftUpperLeg", "rightUpperLeg", "leftLowerLeg", "rightLowerLeg", "leftFoot", "rightFoot", "spine",
      "chest", "neck", "head", "leftShoulder", "rightShoulder", "leftUpperArm", "rightUpperArm", "leftLowerArm",
      "rightLowerArm", "leftHand", "rightHand", "leftToes", "rightToes", "leftEye", "rightEye", "jaw",
      "leftThumbProximal", "leftThumbIntermediate", "leftThumbDistal", "leftIndexProximal", "leftIndexIntermediate",
      "leftIndexDistal", "leftMiddleProximal", "leftMiddleIntermediate", "leftMiddleDistal", "leftRingProximal",
      "leftRingIntermediate", "leftRingDistal", "leftLittleProximal", "leftLittleIntermediate", "leftLittleDistal",
      "rightThumbProximal", "rightThumbIntermediate", "rightThumbDistal", "rightIndexProximal",
      "rightIndexIntermediate", "rightIndexDistal", "rightMiddleProximal", "rightMiddleIntermediate",
      "rightMiddleDistal", "rightRingProximal", "rightRingIntermediate", "rightRingDistal", "rightLittleProximal",
      "rightLittleIntermediate", "rightLittleDistal", "upperChest"};
  return names;
}

const std::vector<std::string_view>& HumanoidBoneMap::RequiredBoneNames() {
  // Required by VRM 0.x.
  static const std::vector<std::string_view> names = {
      "hips", "spine", "chest", "neck", "head", "leftUpperArm", "leftLowerArm", "leftHand", "rightUpperArm",
      "rightLowerArm", "rightHand", "leftUpperLeg", "leftLowerLeg", "leftFoot", "rightUpperLeg", "rightLowerLeg",
      "rightFoot"};
  return names;
}

// An exact, case-sensitive match: "hips" passes, "Hips" does not.
bool HumanoidBoneMap::IsBoneName(std::string_view name) {
  const auto& names = BoneNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Null means that the bone was not resolved or that its Ref now gives null.
Transform* HumanoidBoneMap::Bones::Get(std::string_view bone) const {
  for (const auto& [name, ref] : found_)
    if (name == bone) return ref.get();
  return nullptr;
}

// The result may be partial or empty; problems are reported in entry order and appended, so
// whatever `problems` already held stays.
HumanoidBoneMap::Bones HumanoidBoneMap::Resolve(Transform& root, std::vector<std::string>* problems) const {
  Bones out;
  out.found_.reserve(bones.size());
  for (const Entry& e : bones) {
    if (!IsBoneName(e.bone)) {
      if (problems) problems->push_back("\"" + e.bone + "\" is not a humanoid bone name");
      continue;
    }
    // Only bones already found count as duplicates. If the first "hips" entry has a path that
    // finds nothing, a second "hips" entry with a good path is still used.
    if (out.Get(e.bone)) {
      if (problems) problems->push_back("\"" + e.bone + "\" is listed twice; the first stays");
      continue;
    }
    Transform* t = root.Find(e.path);
    if (!t) {
      if (problems) problems->push_back("\"" + e.bone + "\": no object at \"" + e.path + "\"");
      continue;
    }
    out.found_.emplace_back(e.bone, Ref<Transform>(t));
  }
  return out;
}

// Returns names in the order of the required list; an empty Bones gives all 17. It looks through
// Get, so a bone whose Ref gives null counts as missing too.
std::vector<std::string> HumanoidBoneMap::MissingRequired(const Bones& bones) {
  std::vector<std::string> missing;
  for (std::string_view name : RequiredBoneNames())
    if (!bones.Get(name)) missing.emplace_back(name);
  return missing;
}

}  // namespace engine
