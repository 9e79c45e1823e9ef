#pragma once
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/springbone/SpringBoneCollider.h"

namespace engine {

// Secondary motion of bone chains (VRM 0.x spring bones): every transform below each root bone is a
// joint whose tail follows inertia, a pull back to its rest direction (stiffness), gravity and drag,
// keeps its length, and is pushed out of the collider spheres.
//
// The joints are found on the first step after the root bones change (Prepare); each later frame
// reuses them and allocates nothing. The component steps itself every late update while active and
// enabled, unless an owner drives it (an avatar steps its spring bones at their place in its frame,
// after IK); Prepare and Advance let a caller settle the chains by hand (ForceDynamics).
class SpringBone : public Behaviour {
  ENGINE_COMPONENT(SpringBone)
 public:
  std::string comment;
  float stiffnessForce = 1.0f;
  float gravityPower = 0.0f;
  glm::vec3 gravityDir{0, -1, 0};
  float dragForce = 0.4f;
  float hitRadius = 0.02f;
  std::vector<Ref<Transform>> rootBones;
  // The collider groups the joints avoid; destroyed entries are skipped.
  std::vector<Ref<SpringBoneCollider>> colliders;

  void Start() override;
  // Driven bones skip their own late-update step: the owner calls Step at its place in its frame.
  void SetDriven(bool driven) { driven_ = driven; }
  bool driven() const { return driven_; }
  // Prepare, then Advance by `dt`.
  void Step(float dt) {
    Prepare();
    Advance(dt);
  }
  // Finds the joints again when the root bones changed since the last call (or never ran).
  void Prepare();
  // One simulation step of `dt` seconds; does nothing before Prepare.
  void Advance(float dt);
  // Forgets the joints' motion: the next Prepare starts again from the present pose.
  void ResetJoints() { joints_.clear(); prepared_ = false; }
  size_t jointCount() const { return joints_.size(); }

 private:
  struct Joint {
    Ref<Transform> transform;
    size_t depth = 0;  // in the scene's hierarchy
    glm::quat initialLocalRotation{1, 0, 0, 0};
    glm::vec3 restAxis{0, 1, 0};  // the direction to the tail at rest, in the parent's frame
    float length = 0;
    glm::vec3 currentTail{0};
    glm::vec3 prevTail{0};
  };
  // A collider sphere in world space, its radius grown by the hit radius.
  struct Sphere {
    glm::vec3 centre;
    float radius;
  };
  void AddJoints(Transform& t);

  bool driven_ = false;
  bool prepared_ = false;
  std::vector<Transform*> preparedRoots_;
  std::vector<Joint> joints_;
  std::vector<Sphere> spheres_;
};

}  // namespace engine
