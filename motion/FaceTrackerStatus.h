#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "common/MimicMode.h"
#include "engine/content/DataAsset.h"
#include "engine/core/TypeInfo.h"
#include "motion/Perliner.h"

namespace avs {

// The face tracker's settings (a data asset of the common bundle). The values here are those of a
// new instance; the shipped asset may carry others.
class FaceTrackerStatus : public engine::DataAsset {
 public:
  ENGINE_RECORD(FaceTrackerStatus)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }

  using MimicMode = avs::MimicMode;

  // Smoothing rates (1/s) and the clamp boxes of the tracked pose.
  struct Track {
    ENGINE_RECORD(Track)
    float smooth = 10;  // the head target follows the requested pose
    float damp = 2;     // the weight target decays towards 0
    float elastic = 3;  // the applied weight follows the weight target
    glm::vec3 posUpper{0.1f, 0.1f, 0.1f};
    glm::vec3 posLower{-0.1f, 0, -0.1f};
    glm::vec3 angUpper{30, 20, 30};
    glm::vec3 angLower{-30, -20, -30};
  };
  struct IKSettings {
    ENGINE_RECORD(IKSettings)
    float weight = 0.85f;  // weight target set by every host value
    float bodyRotStiffness = 0.6f;
    float rightLegSwivelOffset = 0;
    float leftLegSwivelOffset = 0;
  };
  // One idle sway: noise for the position offset and for the angles.
  struct Mimic {
    ENGINE_RECORD(Mimic)
    MimicMode mode = MimicMode::None;
    float weight = 0.85f;  // weight target set by every mimic frame
    Perliner::Combinator position;
    Perliner::Combinator angles;
  };

  glm::vec3 headAnchorAngles{0, 0, -90};
  float weightMaxTime = 7;
  float spineToSolver = 1.25f;
  MimicMode defaultMimicMode = MimicMode::None;
  Track track;
  IKSettings ikSettings;
  std::vector<Mimic> mimics;

  // The first entry for `mode`. When the list lacks it: a still sway of mode None (logged), so a
  // tracker always has a mimic.
  const Mimic& FindMimic(MimicMode mode) const;
};

}  // namespace avs
