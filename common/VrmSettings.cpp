/*
 * Describes the VRM driving switches to the type system as one flat record of a float and a row of
 * bools. The description is built on the first call and the same object is returned from then on.
 */
#include "common/VrmSettings.h"

namespace avs {

// Each quoted name is paired by hand with a member pointer. The compiler does not compare the two,
// and most members share the type bool, so a pointer paired with the wrong name still compiles.
const engine::TypeInfo& VrmSettings::StaticType() {
  using S = VrmSettings;
  static const engine::TypeInfo t = engine::TypeBuilder<S>("VrmSettings")
                                        .Field("rootScale", &S::rootScale)
                                        .Field("useHipParentAsRoot", &S::useHipParentAsRoot)
                                        .Field("useTextureOffsetForBlink", &S::useTextureOffsetForBlink)
                                        .Field("useTextureOffsetForLipSync", &S::useTextureOffsetForLipSync)
                                        .Field("openEyeWhenHappy", &S::openEyeWhenHappy)
                                        .Field("openEyeWhenSad", &S::openEyeWhenSad)
                                        .Field("closeMouthWhenHappy", &S::closeMouthWhenHappy)
                                        .Field("closeMouthWhenSad", &S::closeMouthWhenSad)
                                        .Field("useJoyAsHappy", &S::useJoyAsHappy)
                                        .Field("closeMouthAtExtra", &S::closeMouthAtExtra)
                                        .Field("useJoyAtExtra", &S::useJoyAtExtra)
                                        .Field("canWink", &S::canWink)
                                        .Field("mtoonReset", &S::mtoonReset)
                                        .Field("mtoonNoMatCap", &S::mtoonNoMatCap)
                                        .Field("mtoonNoOutline", &S::mtoonNoOutline)
                                        .Build();
  return t;
}

}  // namespace avs
