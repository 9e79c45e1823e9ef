#pragma once
#include <string>
#include <vector>

#include "engine/core/TypeInfo.h"

namespace engine {

// One keyframed channel of a clip: a bone's rotation (quaternion x, y, z, w), position or scale
// (x, y, z), a blend-shape weight (0-100) or an animator float parameter. Keys are `times`
// (seconds, ascending) with `values` (stride values per key). Sampling is linear (rotations
// spherical) or stepped, clamped at both ends, and never allocates. A curve whose values do not fill
// its keys uses only the complete keys.
struct AnimationCurve {
  ENGINE_RECORD(AnimationCurve)
  enum class Property { Rotation = 0, Position = 1, Scale = 2, BlendShape = 3, Float = 4 };
  enum class Interpolation { Linear = 0, Step = 1 };

  // Transform path below the animator's object ("root/hips/spine"); in a humanoid clip the humanoid
  // bone name ("leftUpperArm"). For a blend shape the path of the skinned mesh renderer's object.
  std::string target;
  Property property = Property::Rotation;
  // Blend-shape name or float parameter name.
  std::string name;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;
  std::vector<float> values;

  static int StrideOf(Property property);
  int stride() const { return StrideOf(property); }
  int keyCount() const;
  // Writes stride() floats to `out`; false (out untouched) for a curve without keys.
  bool Sample(float time, float* out) const;
};

}  // namespace engine
