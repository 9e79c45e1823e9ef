#pragma once
#include "engine/core/TypeInfo.h"

namespace avs {

// How the scene drives a VRM avatar (the `vrm` record of an avatar's status).
struct VrmSettings {
  ENGINE_RECORD(VrmSettings)
  float rootScale = 1;
  bool useHipParentAsRoot = true;
  bool useTextureOffsetForBlink = false;
  bool useTextureOffsetForLipSync = false;
  bool openEyeWhenHappy = true;
  bool openEyeWhenSad = false;
  bool closeMouthWhenHappy = false;
  bool closeMouthWhenSad = false;
  bool useJoyAsHappy = true;
  bool closeMouthAtExtra = false;
  bool useJoyAtExtra = true;
  bool canWink = false;
  bool mtoonReset = false;
  bool mtoonNoMatCap = false;
  bool mtoonNoOutline = false;
};

}  // namespace avs
