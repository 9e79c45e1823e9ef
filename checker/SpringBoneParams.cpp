/*
 * Copies spring bone settings between live bones and plain records, and describes both record
 * types for the engine's type system. Serialize fills a record with the bone's path and values,
 * IsAppllicable compares that path with another bone's, and Apply writes the values back. Apply
 * does not check the path itself, so the caller has to ask first.
 */
#include "checker/SpringBoneParams.h"

#include <glm/geometric.hpp>

#include "checker/SpringBoneSerializableObject.h"
#include "engine/core/GameObject.h"
#include "engine/springbone/SpringBone.h"
#include "parts/body/AdditionalBone.h"

namespace avs {

namespace {
// The cast is needed because the path lookup takes a non-const transform pointer, while callers
// hold the bone as const.
std::string PathOf(const engine::SpringBone& bone) {
  return AdditionalBone::GetBonePath(&const_cast<engine::SpringBone&>(bone).gameObject().transform(), "root");
}
}  // namespace

const engine::TypeInfo& SpringBoneParams::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<SpringBoneParams>("SpringBoneParams")
                                        .Field("path", &SpringBoneParams::path)
                                        .Field("damping", &SpringBoneParams::damping)
                                        .Field("elasticity", &SpringBoneParams::elasticity)
                                        .Field("stiffness", &SpringBoneParams::stiffness)
                                        .Field("inert", &SpringBoneParams::inert)
                                        .Field("radius", &SpringBoneParams::radius)
                                        .Field("endLength", &SpringBoneParams::endLength)
                                        .Field("endOffset", &SpringBoneParams::endOffset)
                                        .Field("gravity", &SpringBoneParams::gravity)
                                        .Field("force", &SpringBoneParams::force)
                                        .Field("distantDisable", &SpringBoneParams::distantDisable)
                                        .Field("distantToObject", &SpringBoneParams::distantToObject)
                                        .Build();
  return t;
}

const engine::TypeInfo& SpringBoneSerializableObject::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<SpringBoneSerializableObject>("SpringBoneSerializableObject")
                                        .Field("bones", &SpringBoneSerializableObject::bones)
                                        .Build();
  return t;
}

// Direction and power are folded into one gravity vector: direction (0, -1, 0) with power 0.5 is
// stored as (0, -0.5, 0). Fields not assigned here keep their defaults.
SpringBoneParams SpringBoneParams::Serialize(const engine::SpringBone& bone) {
  SpringBoneParams p;
  p.path = PathOf(bone);
  p.stiffness = bone.stiffnessForce;
  p.damping = bone.dragForce;
  p.radius = bone.hitRadius;
  p.gravity = bone.gravityDir * bone.gravityPower;
  return p;
}

bool SpringBoneParams::IsAppllicable(const engine::SpringBone& bone, bool isStrict) const {
  const std::string own = PathOf(bone);
  if (isStrict) return own == path;
  // The loose match accepts either path inside the other, so "root/a/b" and "a/b" match whichever
  // side is shorter. It is plain text search, not by path segment: "root/a" also matches
  // "root/ab". An empty stored path matches every bone.
  return own.find(path) != std::string::npos || path.find(own) != std::string::npos;
}

void SpringBoneParams::Apply(engine::SpringBone& bone) const {
  bone.stiffnessForce = stiffness;
  bone.dragForce = damping;
  bone.hitRadius = radius;
  // Splits the vector again: (0, -0.5, 0) gives power 0.5 and direction (0, -1, 0). A direction
  // that was not of unit length comes back normalised, with the same product.
  const float power = glm::length(gravity);
  bone.gravityPower = power;
  // Zero gravity has no direction, and dividing by its length would give NaN, so the bone keeps
  // its old direction with power 0.
  if (power > 0) bone.gravityDir = gravity / power;
}

}  // namespace avs
