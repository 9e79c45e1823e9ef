#pragma once
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/anim/AnimationEvent.h"
#include "engine/content/DataAsset.h"

namespace engine {

// Keyframed motion, a data asset of type "AnimationClip". A humanoid clip names its bones by
// humanoid bone name and plays on any skeleton with a humanoid map: its rotations are relative to
// each bone's rest rotation, and its hips position is an offset from the rest position in units of
// `legLength` (the authoring skeleton's upper-plus-lower leg length), scaled to the playing
// skeleton's legs; the hips' rest height itself follows the legs' scale (body-scale presets). A generic clip names transforms by path and sets absolute local values.
class AnimationClip : public DataAsset {
 public:
  ENGINE_RECORD(AnimationClip)
  const TypeInfo* recordType() const override { return &StaticType(); }

  float length = 1;  // seconds
  bool loop = false;
  bool humanoid = false;
  float legLength = 0;
  std::vector<AnimationCurve> curves;
  std::vector<AnimationEvent> events;
};

}  // namespace engine
