#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace engine {

// The "firstPerson" record of the VRM 0.x extension: the first-person bone and the eye offset from
// it, the meshes' first-person flags, and the look-at (how the eyes turn, and the curves from the
// gaze angle to a bone rotation or a blend-shape weight). Node and mesh references are document
// indexes; the offset is held in the engine's frame (FromJson and ToJson convert it).
struct VrmFirstPerson {
  using Json = nlohmann::json;

  // Maps an angle in degrees to an output: |angle| clamped to [0, xRange], scaled to [0, 1], read
  // through the curve and scaled by yRange. The curve is keys of four numbers each (time, value, in
  // tangent, out tangent) over [0, 1], interpolated as Hermite segments; without two keys it is the
  // straight line.
  struct CurveMap {
    std::vector<float> curve{0, 0, 0, 1, 1, 1, 1, 0};
    float xRange = 90;
    float yRange = 10;

    float Map(float degrees) const;
  };
  struct MeshAnnotation {
    int mesh = -1;
    std::string firstPersonFlag = "Auto";  // "Auto", "Both", "ThirdPersonOnly", "FirstPersonOnly"
  };
  enum class LookAtType { Bone, BlendShape };

  int firstPersonBone = -1;
  glm::vec3 firstPersonBoneOffset{0, 0.06f, 0};
  std::vector<MeshAnnotation> meshAnnotations;
  LookAtType lookAtType = LookAtType::Bone;
  CurveMap lookAtHorizontalInner, lookAtHorizontalOuter, lookAtVerticalDown, lookAtVerticalUp;

  // Lenient like VrmExtension: values of the wrong type keep their defaults; an unknown look-at type
  // reads as Bone.
  static VrmFirstPerson FromJson(const Json& firstPerson);
  Json ToJson() const;
};

}  // namespace engine
