#pragma once
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "motion/Trigger.h"

namespace avs {

// The trigger-name table of the common asset: the emotion parameter and trigger, the trigger
// families that take a number ("Pose_001" sets the integer "Pose" and fires one trigger), and the
// float parameter of the motion tempo.
class MotionTriggerProxy : public engine::DataAsset {
 public:
  ENGINE_RECORD(MotionTriggerProxy)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }

  struct Expression {
    ENGINE_RECORD(Expression)
    std::string name;
    std::string action;
    std::string trigger() const { return name + "_" + action; }
  };

  Expression emotion;
  std::vector<Expression> replacers;
  std::string speed;

  // For a trigger of a replacer family whose action is a 32-bit integer n: the replacer's trigger
  // with the integer parameter named after the family set to n. Any other trigger unchanged.
  Trigger MustReplace(const Trigger& trigger) const;
};

}  // namespace avs
