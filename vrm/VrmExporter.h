#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Result.h"
#include "engine/gltf/VrmExtension.h"

namespace avs {

class Avatar;

// Writes a parts-assembled avatar as a VRM 0.x binary glTF file, in T-pose. The avatar's tree is read
// in place and nothing of it is copied (so a failed export leaves nothing behind): for the length of
// the call its bones are turned to their bind rotations (the avatar models are bound in T-pose) and
// then given back their live pose, on every path. Its meshes, skins, materials and textures become
// the glTF document; the animator's humanoid map the humanoid bones; the head and eyes the first
// person and a bone look-at; the face keys of the shape shifter's bags the blend-shape groups; its
// spring bones and colliders the secondary animation; and each material the toon or unlit form its
// shader name asks for.
class VrmExporter {
 public:
  static constexpr std::string_view Title = "Plimo";
  static constexpr std::string_view Version = "v0.1.0";
  static constexpr std::string_view Author = "Quillon, Inc.";

  static engine::Result<std::vector<uint8_t>> Export(const Avatar& avatar);

  // The VRM material properties for a material of `shader` (its shader name), with its colours,
  // floats and textures (texture indexes of the document). Chooses "VRM/MToon" for hair, skin and
  // costume shaders, "VRM/UnlitTransparent" for transparent, lens and "Blow" ones and the plain
  // unlit shader otherwise.
  static engine::VrmExtension::MaterialProperties MapMaterial(const std::string& name, const std::string& shader,
                                                              int renderQueue, const nlohmann::json& extras,
                                                              const std::vector<std::string>& textureNames);
};

}  // namespace avs
