/*
 * Describes the common asset's fields to the engine's type system and resolves shaders by name.
 * The two StaticType functions pair field names with members, the outer one including the nested
 * DefaultShader record as a field. FindShader works through its sources in a fixed order, starting
 * with the shaders carried by the asset itself, and logs the steps it takes.
 */
#include "assets/AvatarCommonAsset.h"

#include "engine/content/DataAsset.h"
#include "engine/content/Prefab.h"
#include "engine/log/Debug.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderRegistry.h"
#include "common/Verbose.h"

namespace avs {

const engine::TypeInfo& AvatarCommonAsset::DefaultShader::StaticType() {
  // Built on the first call and shared by later ones; initialisation of a function-local static is
  // thread-safe.
  static const engine::TypeInfo t = engine::TypeBuilder<DefaultShader>("AvatarCommonAsset.DefaultShader")
                                        .Field("plimo", &DefaultShader::plimo)
                                        .Field("vrm", &DefaultShader::vrm)
                                        .Build();
  return t;
}

const engine::TypeInfo& AvatarCommonAsset::StaticType() {
  using A = AvatarCommonAsset;
  // The strings are the names under which the members are registered, separate from the C++
  // identifiers: renaming a member does not rename its field. A member added to the class stays
  // out of this description until it gets a Field line here.
  static const engine::TypeInfo t = engine::TypeBuilder<A>("AvatarCommonAsset")
                                        .Base<engine::Behaviour>()
                                        .Field("assetBundleSettings", &A::assetBundleSettings)
                                        .Field("boneScales", &A::boneScales)
                                        .Field("hairColorBook", &A::hairColorBook)
                                        .Field("skinColorBook", &A::skinColorBook)
                                        .Field("motionTriggerProxy", &A::motionTriggerProxy)
                                        .Field("animatorController", &A::animatorController)
                                        .Field("faceTrackerStatus", &A::faceTrackerStatus)
                                        .Field("lights", &A::lights)
                                        .Field("vrmAssetCatalog", &A::vrmAssetCatalog)
                                        .Field("cameraRig", &A::cameraRig)
                                        .Field("smartphone", &A::smartphone)
                                        .Field("microphone", &A::microphone)
                                        .Field("lazy", &A::lazy)
                                        .Field("shaders", &A::shaders)
                                        .Field("defaultShader", &A::defaultShader)
                                        .Field("physics", &A::physics)
                                        .Build();
  return t;
}

std::shared_ptr<engine::Shader> AvatarCommonAsset::FindShader(const std::string& name) const {
  Verbose::Log("AvatarCommonAsset", "FindShader", name);
  Verbose::Log("AvatarCommonAsset", "FindShader", "desktop build");
  Verbose::Log("AvatarCommonAsset", "FindShader", std::to_string(shaders.size()));
  std::shared_ptr<engine::Shader> shader;
  // The first entry with an exact, case-sensitive match wins, so order matters when names repeat.
  // Empty entries in the list are skipped.
  for (const auto& s : shaders)
    if (s && s->name == name) {
      shader = s;
      break;
    }
  if (!shader) {
    Verbose::Log("AvatarCommonAsset", "FindShader", "Shader.Find");
    // Reached only when the asset's own list has no match, so a bundled shader takes precedence
    // over a registered one of the same name.
    shader = engine::ShaderRegistry::Find(name);
  }
  if (!shader) {
    engine::Debug::LogWarning("Shader not found: " + name);
    // A name unknown to both sources is answered with the standard shader and a warning, not with
    // an error.
    shader = engine::ShaderRegistry::Standard();
  }
  // An unsupported shader is only warned about and still returned; no other one is tried in its
  // place.
  if (shader && !shader->supported) engine::Debug::LogWarning("Shader not supported: " + shader->name);
  return shader;
}

}  // namespace avs
