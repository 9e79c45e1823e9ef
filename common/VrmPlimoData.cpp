/*
 * Describes the VRM record and its nested parts to the type system, each description built once on
 * first use. The outer record ties together the model's source, the avatar settings and the
 * importer options.
 */
#include "common/VrmPlimoData.h"

namespace avs {

const engine::TypeInfo& VrmPlimoData::Vrm::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<Vrm>("VrmPlimoData.Vrm")
                                        .Field("name", &Vrm::name)
                                        .Field("path", &Vrm::path)
                                        .Field("coder", &Vrm::coder)
                                        .Build();
  return t;
}

// The description carries `maxTextureSize` as it is; the rule that values below 1 count as 4096 is
// not applied here.
const engine::TypeInfo& VrmPlimoData::Gltf::StaticType() {
  static const engine::TypeInfo t =
      engine::TypeBuilder<Gltf>("VrmPlimoData.Gltf").Field("maxTextureSize", &Gltf::maxTextureSize).Build();
  return t;
}

// These three names are the top-level keys of the JSON that travels with a model, so they must
// stay stable.
const engine::TypeInfo& VrmPlimoData::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<VrmPlimoData>("VrmPlimoData")
                                        .Field("vrm", &VrmPlimoData::vrm)
                                        .Field("avatar", &VrmPlimoData::avatar)
                                        .Field("gltf", &VrmPlimoData::gltf)
                                        .Build();
  return t;
}

}  // namespace avs
