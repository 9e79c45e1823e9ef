#pragma once
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace avs {

// The avatar materials. Their shader names carry the words the VRM export maps: "Skin", "Hair",
// "Costume", "Transparent" and "lens" (the shader records of the scene's registry).
class MaterialKit {
 public:
  static std::shared_ptr<engine::Material> Skin(std::string name, std::shared_ptr<engine::Texture2D> texture);
  static std::shared_ptr<engine::Material> Hair(std::string name, std::shared_ptr<engine::Texture2D> texture);
  // Drawn over the hair with the hair colour (brows, front hair layers).
  static std::shared_ptr<engine::Material> HairBlow(std::string name, std::shared_ptr<engine::Texture2D> texture);
  static std::shared_ptr<engine::Material> Costume(std::string name, std::shared_ptr<engine::Texture2D> texture);
  static std::shared_ptr<engine::Material> Eye(std::string name, std::shared_ptr<engine::Texture2D> texture);
  // Glasses lenses and other see-through parts.
  static std::shared_ptr<engine::Material> Lens(std::string name, const engine::Color& tint);
};

}  // namespace avs
