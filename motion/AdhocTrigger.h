#pragma once
#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/core/TypeInfo.h"
#include "motion/Trigger.h"

namespace avs {

// A one-off motion of the photo booth: `clip` replaces the placeholder clip `key` of the booth's
// controller, and the trigger "PhotoBooth_Adhoc" is announced; `gaze` turns the eyes to the camera.
// A record, so booth content names its pose clip ({"data": "<clip entry>"}).
struct AdhocTrigger {
  ENGINE_RECORD(AdhocTrigger)

  std::string key = "photobooth_adhoc";
  std::string name = "PhotoBooth";
  std::string action = "Adhoc";
  std::shared_ptr<engine::AnimationClip> clip;
  bool gaze = false;

  Trigger trigger() const {
    Trigger t;
    t.origin = name + "_" + action;
    t.name = name;
    t.action = action;
    t.option = {false, clip ? clip->name : std::string(), 0};
    return t;
  }
};

}  // namespace avs
