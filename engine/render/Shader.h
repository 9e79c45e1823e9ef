#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Asset.h"
#include "engine/math/Color.h"

namespace engine {

// Which built-in GPU program draws a shader's materials.
enum class ShaderProgram {
  Standard,          // lit (directional light + ambient), "_Color" x "_MainTex", alpha keywords
  Unlit,             // "_Color" x "_MainTex", no lighting, alpha keywords
  UnlitTransparent,  // as Unlit, always alpha-blended, no depth writes
  MToon,             // VRM 0.x toon shading with outline
  ImageBloom,        // image effect: bright-pass, blur down/up, combine (passes 0 to 3)
  ImageCircleOut,    // image effect: colour outside a centred circle of radius "_Radius"
  ImageCopy,         // image effect: plain copy (Graphics::Blit without a material)
};

// The properties a shader declares, with their default values (what a material reads for a
// property it has not set).
struct ShaderProperties {
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, glm::vec4, std::less<>> vectors;
  std::vector<std::string> textures;
};

// A named shader record: what the registry and materials know of a shader. Render queues follow the
// usual ranges: up to 2500 opaque (2450 alpha-tested), above 2500 transparent, drawn back to front.
class Shader : public Asset {
 public:
  const char* kind() const override { return "Shader"; }

  Shader() = default;
  // A record for `program` with that program's declared properties.
  Shader(std::string shaderName, ShaderProgram program, int queue, std::vector<std::string> tints = {});

  ShaderProgram program = ShaderProgram::Standard;
  int renderQueue = 2000;
  // False for a record whose program cannot run on this device (never drawn; lookups still work).
  bool supported = true;
  // Extra colour properties multiplied into the base colour (e.g. "_HairBlendColor"), so avatar
  // shaders take palette colours without a program of their own. Declared with default white.
  std::vector<std::string> tintProperties;
  // When set, the float "_Discard" above 0.5 discards pixels whose "_MainTex" alpha is below 0.5
  // (hair cut away under a cap).
  bool discardByMainAlpha = false;
  ShaderProperties properties;

  bool HasProperty(std::string_view property) const;

  // Lookup through the registry (ShaderRegistry::Find).
  static std::shared_ptr<Shader> Find(const std::string& shaderName);
};

}  // namespace engine
