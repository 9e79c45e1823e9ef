#pragma once
#include <map>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"

namespace avs {

// The sample avatars' skeleton, in T-pose, facing +z: "root", then "hips", "spine", "spine_1",
// "spine_2", "neck", "head" (the names the parts assembly's bone paths use) and every other bone
// named after its VRM 0.x humanoid bone ("leftUpperArm", "rightIndexProximal", ...). Bones carry no
// rotation, so a bone's model-space matrix is a translation. Parts add their own bones (hair chains,
// skirt bones, attach points) with Add before Build.
class HumanoidSkeleton {
 public:
  enum class Gender { Female, Male };
  struct Bone {
    std::string name;
    std::string humanBone;  // VRM 0.x humanoid bone name; empty for other bones
    int parent = -1;
    glm::vec3 offset{0};    // from the parent
  };

  explicit HumanoidSkeleton(Gender gender);

  // A bone under `parent` (which must exist). Returns its index.
  int Add(const std::string& name, const std::string& parent, const glm::vec3& offset, const std::string& humanBone = {});
  // A chain of `count` bones "name_1" ... "name_count" under `parent`, each `step` from the last.
  void AddChain(const std::string& name, const std::string& parent, const glm::vec3& first, const glm::vec3& step, int count);

  bool Has(const std::string& name) const { return index_.count(name) != 0; }
  int IndexOf(const std::string& name) const;
  const std::vector<Bone>& bones() const { return bones_; }
  glm::vec3 World(const std::string& name) const;
  // The bone's world-to-bone matrix at bind time (model space).
  glm::mat4 BindPose(const std::string& name) const;
  // Path from the model root ("root/hips/spine"), for bone-path lookups.
  std::string PathOf(const std::string& name) const;

  // Creates the bone objects under `parent`, in table order; returns the "root" object.
  engine::GameObject& Build(engine::Scene& scene, engine::Transform* parent);
  // After Build: the bone's transform.
  engine::Transform& operator[](const std::string& name) const;

  // The VRM 0.x humanoid map: [{"bone": "hips", "path": "root/hips"}, ...].
  nlohmann::json HumanoidMap() const;

 private:
  std::vector<Bone> bones_;
  std::map<std::string, int> index_;
  std::vector<engine::Transform*> built_;
};

}  // namespace avs
