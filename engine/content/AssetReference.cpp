/*
 * Turns a one-key JSON reference into an asset, and maps an asset's kind back to the key used for
 * it. Resolve picks the source by key: the given Prefab for meshes, materials and textures, the
 * ShaderRegistry for shaders, and the caller's lookup for data assets and prefabs.
 */
#include "engine/content/AssetReference.h"

#include <string_view>

#include "engine/content/Prefab.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderRegistry.h"

namespace engine {

Result<std::shared_ptr<Asset>> AssetReference::Resolve(const nlohmann::json& value, const Prefab* local,
                                                       const AssetLookup& lookup) {
  const std::string* keyIn = KeyIn(value);
  if (!keyIn) return Fail("expected an asset reference such as {\"mesh\": \"name\"}");
  const std::string& key = *keyIn;
  const std::string name = value.begin()->get<std::string>();
  std::shared_ptr<Asset> found;
  if (key == "mesh" || key == "material" || key == "texture") {
    // Without a local Prefab nothing is searched, so these three kinds fail with the same message
    // as an unknown name.
    if (local) {
      if (key == "mesh") found = local->FindMesh(name);
      else if (key == "material") found = local->FindMaterial(name);
      else found = local->FindTexture(name);
    }
    if (!found) return Fail("no " + key + " named \"" + name + "\" in this file");
    return found;
  }
  if (key == "shader") {
    // A shader the scene does not hold keeps its name on a stand-in record drawn as "Standard", so
    // that shader rebinding by name still finds it later.
    found = ShaderRegistry::Find(name);
    // A missing shader is therefore not an error; each such call makes a new record, which is not
    // registered here.
    if (!found) found = std::make_shared<Shader>(name, ShaderProgram::Standard, 2000);
    return found;
  }
  if (key == "data" || key == "prefab") {
    if (!lookup) return Fail("no bundle to find " + key + " \"" + name + "\" in");
    auto looked = lookup(key, name);
    if (looked && *looked) return looked;
    // The lookup's own message is passed on unchanged; an empty message or a null asset falls
    // through to the general one below.
    if (!looked && !looked.error().empty()) return looked;
    return Fail("no " + key + " named \"" + name + "\"");
  }
  return Fail("unknown asset kind \"" + key + "\" (expected mesh, material, texture, shader, data or prefab)");
}

// The size is tested before begin() is read, so an empty object gives null. The returned pointer
// refers into the value and lasts no longer than it.
const std::string* AssetReference::KeyIn(const nlohmann::json& value) {
  if (!value.is_object() || value.size() != 1 || !value.begin()->is_string()) return nullptr;
  return &value.begin().key();
}

std::string AssetReference::KeyOf(const Asset& asset) {
  std::string_view kind = asset.kind();
  if (kind == "Mesh") return "mesh";
  if (kind == "Material") return "material";
  if (kind == "Texture2D") return "texture";
  if (kind == "Shader") return "shader";
  if (kind == "Prefab") return "prefab";
  if (kind == "DataAsset") return "data";
  return {};
}

}  // namespace engine
