/*
 * Keeps a humanoid skeleton as a flat table of bones, each with a parent index and an offset, and
 * derives positions, paths, bind matrices and scene objects from it. The constructor fills in the
 * humanoid bones and callers may add more. Add needs a parent that is already present, so a parent
 * sits at a lower index than its children. World and PathOf climb those indices until they pass
 * the root, whose parent is -1. Build walks the table forwards and leaves behind the transforms
 * that operator[] reads, so Build has to come first.
 */
#include "tools/avatar-sample-catalogue/HumanoidSkeleton.h"

#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace avs {

HumanoidSkeleton::HumanoidSkeleton(Gender gender) {
  const bool male = gender == Gender::Male;
  const float s = male ? 1.07f : 1.0f;     // overall size
  const float w = male ? 1.12f : 1.0f;     // shoulder and hip width
  // Pushed by hand because Add looks its parent up by name and would throw for a bone that has
  // none.
  bones_.push_back({"root", "", -1, {0, 0, 0}});
  index_["root"] = 0;
  Add("hips", "root", glm::vec3(0, 0.88f, 0) * s, "hips");
  Add("spine", "hips", glm::vec3(0, 0.09f, 0) * s, "spine");
  Add("spine_1", "spine", glm::vec3(0, 0.11f, 0) * s, "chest");
  Add("spine_2", "spine_1", glm::vec3(0, 0.11f, 0) * s, "upperChest");
  Add("neck", "spine_2", glm::vec3(0, 0.13f, 0) * s, "neck");
  Add("head", "neck", glm::vec3(0, 0.08f, 0) * s, "head");
  Add("leftEye", "head", glm::vec3(-0.032f, 0.07f, 0.075f) * s, "leftEye");
  Add("rightEye", "head", glm::vec3(0.032f, 0.07f, 0.075f) * s, "rightEye");
  Add("jaw", "head", glm::vec3(0, 0.02f, 0.03f) * s, "jaw");
  for (int side = 0; side < 2; ++side) {
    const std::string p = side == 0 ? "left" : "right";
    const float x = side == 0 ? -1.0f : 1.0f;  // the character's left is -x when it faces +z
    // Width applies to shoulders, upper arms and upper legs only, on top of the overall size: the
    // male left shoulder lies at x = 0.03 * -1 * 1.12 * 1.07, about -0.036.
    Add(p + "Shoulder", "spine_2", glm::vec3(0.03f * x * w, 0.09f, 0) * s, p + "Shoulder");
    Add(p + "UpperArm", p + "Shoulder", glm::vec3(0.1f * x * w, 0.01f, 0) * s, p + "UpperArm");
    Add(p + "LowerArm", p + "UpperArm", glm::vec3(0.24f * x, 0, 0) * s, p + "LowerArm");
    Add(p + "Hand", p + "LowerArm", glm::vec3(0.22f * x, 0, 0) * s, p + "Hand");
    struct Finger {
      const char* name;
      glm::vec3 base;
      float length;
    };
    // Offsets from the hand for the side that points along +x. For the left hand only x changes
    // sign, so thumbs stay on the +z side of both hands.
    const Finger fingers[] = {{"Thumb", {0.02f, -0.01f, 0.025f}, 0.025f},
                              {"Index", {0.08f, 0, 0.02f}, 0.025f},
                              {"Middle", {0.082f, 0, 0.004f}, 0.027f},
                              {"Ring", {0.078f, 0, -0.012f}, 0.024f},
                              {"Little", {0.07f, 0, -0.026f}, 0.019f}};
    for (const auto& f : fingers) {
      std::string n = p + f.name;
      Add(n + "Proximal", p + "Hand", glm::vec3(f.base.x * x, f.base.y, f.base.z) * s, n + "Proximal");
      Add(n + "Intermediate", n + "Proximal", glm::vec3(f.length * x, 0, 0) * s, n + "Intermediate");
      Add(n + "Distal", n + "Intermediate", glm::vec3(f.length * 0.8f * x, 0, 0) * s, n + "Distal");
    }
    Add(p + "UpperLeg", "hips", glm::vec3(0.08f * x * w, -0.06f, 0) * s, p + "UpperLeg");
    Add(p + "LowerLeg", p + "UpperLeg", glm::vec3(0, -0.38f, 0) * s, p + "LowerLeg");
    Add(p + "Foot", p + "LowerLeg", glm::vec3(0, -0.38f, 0) * s, p + "Foot");
    Add(p + "Toes", p + "Foot", glm::vec3(0, -0.05f, 0.1f) * s, p + "Toes");
  }
}

int HumanoidSkeleton::Add(const std::string& name, const std::string& parent, const glm::vec3& offset,
                          const std::string& humanBone) {
  // Checked before anything is stored, and an unknown parent throws before the push, so a failed
  // Add leaves the table and the index in step.
  if (index_.count(name)) throw std::logic_error("skeleton: bone " + name + " added twice");
  bones_.push_back({name, humanBone, IndexOf(parent), offset});
  index_[name] = int(bones_.size() - 1);
  return int(bones_.size() - 1);
}

void HumanoidSkeleton::AddChain(const std::string& name, const std::string& parent, const glm::vec3& first,
                                const glm::vec3& step, int count) {
  std::string at = parent;
  for (int i = 1; i <= count; ++i) {
    std::string bone = name + "_" + std::to_string(i);
    // Only the first bone uses `first`; each later one hangs from the bone just added. A count of
    // zero adds nothing, and a name already taken throws part way, leaving the earlier links in
    // place.
    Add(bone, at, i == 1 ? first : step);
    at = bone;
  }
}

int HumanoidSkeleton::IndexOf(const std::string& name) const {
  auto it = index_.find(name);
  if (it == index_.end()) throw std::logic_error("skeleton: no bone " + name);
  return it->second;
}

glm::vec3 HumanoidSkeleton::World(const std::string& name) const {
  glm::vec3 p(0);
  // Summing offsets is enough because no bone is rotated: the female spine comes out at y = 0.88 +
  // 0.09 = 0.97.
  for (int i = IndexOf(name); i >= 0; i = bones_[size_t(i)].parent) p += bones_[size_t(i)].offset;
  return p;
}

glm::mat4 HumanoidSkeleton::BindPose(const std::string& name) const {
  // The inverse of a pure translation is the translation by the negated position.
  return glm::translate(glm::mat4(1.0f), -World(name));
}

std::string HumanoidSkeleton::PathOf(const std::string& name) const {
  std::string path;
  // Climbs from the bone to the root, so each name goes in front of the path gathered so far.
  for (int i = IndexOf(name); i >= 0; i = bones_[size_t(i)].parent)
    path = path.empty() ? bones_[size_t(i)].name : bones_[size_t(i)].name + "/" + path;
  return path;
}

engine::GameObject& HumanoidSkeleton::Build(engine::Scene& scene, engine::Transform* parent) {
  built_.clear();
  for (const auto& bone : bones_) {
    // The parent's transform is already in built_ because parents precede children. The two lists
    // share indices, which operator[] depends on.
    engine::Transform* at = bone.parent < 0 ? parent : built_[size_t(bone.parent)];
    engine::GameObject& go = scene.CreateGameObject(bone.name, at);
    go.transform().setLocalPosition(bone.offset);
    built_.push_back(&go.transform());
  }
  return built_[0]->gameObject();
}

engine::Transform& HumanoidSkeleton::operator[](const std::string& name) const {
  // The checked access throws for a bone that was added after the last Build, or when Build has
  // not run.
  return *built_.at(size_t(IndexOf(name)));
}

nlohmann::json HumanoidSkeleton::HumanoidMap() const {
  nlohmann::json list = nlohmann::json::array();
  // Bones added without a humanoid name, such as the links of AddChain, are left out of the map.
  for (const auto& bone : bones_)
    if (!bone.humanBone.empty()) list.push_back({{"bone", bone.humanBone}, {"path", bone.name == "root" ? "root" : PathOf(bone.name)}});
  return list;
}

}  // namespace avs
