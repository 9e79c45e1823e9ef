/*
 * Describes SingaroAsset to the engine's type system by field name; the description is a
 * function-local static, so it is built on the first call and shared by later ones.
 */
#include "effects/SingaroAsset.h"

namespace avs {

const engine::TypeInfo& SingaroAsset::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<SingaroAsset>("SingaroAsset")
                                        .Base<engine::Behaviour>()
                                        .Field("bpmPerSpeed", &SingaroAsset::bpmPerSpeed)
                                        .Field("useMimicTracker", &SingaroAsset::useMimicTracker)
                                        .Field("effect", &SingaroAsset::effect)
                                        .Build();
  return t;
}

}  // namespace avs
