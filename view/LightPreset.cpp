/*
 * Describes the preset's nested records to the engine's type system: books hold set-ups, and
 * set-ups hold lights. Each description is a function-local static, built on the first call and
 * shared by later ones.
 */
#include "view/LightPreset.h"

#include "engine/anim/RuntimeAnimatorController.h"

namespace avs {

using engine::TypeBuilder;

const engine::TypeInfo& LightPreset::Light::StaticType() {
  // The text names are separate from the C++ members, so renaming a member does not change the
  // registered name.
  static const engine::TypeInfo t = TypeBuilder<Light>("LightPreset.LightEnv.Light")
                                        .Field("name", &Light::name)
                                        .Field("angles", &Light::angles)
                                        .Field("intensity", &Light::intensity)
                                        .Field("color", &Light::color)
                                        .Field("runtime", &Light::runtime)
                                        .Build();
  return t;
}

const engine::TypeInfo& LightPreset::LightEnv::StaticType() {
  // LightController selects a set-up by its `no` value, so the order in the list matters only for
  // duplicates.
  static const engine::TypeInfo t =
      TypeBuilder<LightEnv>("LightPreset.LightEnv").Field("no", &LightEnv::no).Field("lights", &LightEnv::lights).Build();
  return t;
}

const engine::TypeInfo& LightPreset::Book::StaticType() {
  static const engine::TypeInfo t =
      TypeBuilder<Book>("LightPreset.Book").Field("mode", &Book::mode).Field("envs", &Book::envs).Build();
  return t;
}

const engine::TypeInfo& LightPreset::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<LightPreset>("LightPreset").Field("books", &LightPreset::books).Build();
  return t;
}

}  // namespace avs
