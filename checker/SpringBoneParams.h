#pragma once
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/TypeInfo.h"

namespace engine {
class SpringBone;
}

namespace avs {

// The settings of one spring-bone component, keyed by its object's bone path (stop name "root"),
// so that settings tuned on one model can be carried to the same chains of another. The record
// keeps the full set of chain settings content tools exchange; the scene's spring bones use
// stiffness, damping (drag), radius (hit radius) and gravity (direction times power), and the other
// fields are carried along unchanged.
struct SpringBoneParams {
  ENGINE_RECORD(SpringBoneParams)
  std::string path;
  float damping = 0;
  float elasticity = 0;
  float stiffness = 0;
  float inert = 0;
  float radius = 0;
  float endLength = 0;
  glm::vec3 endOffset{0};
  glm::vec3 gravity{0};
  glm::vec3 force{0};
  bool distantDisable = false;
  float distantToObject = 0;

  static SpringBoneParams Serialize(const engine::SpringBone& bone);
  // Strict: the bone's path equals `path`; otherwise either path contains the other.
  bool IsAppllicable(const engine::SpringBone& bone, bool isStrict) const;
  void Apply(engine::SpringBone& bone) const;
};

}  // namespace avs
