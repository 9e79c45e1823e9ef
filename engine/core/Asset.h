#pragma once
#include <string>

namespace engine {

// Base of shared, immutable-once-loaded content (meshes, materials, textures, templates, data).
// Assets are held by std::shared_ptr; a scene object referring to one keeps it alive.
class Asset {
 public:
  virtual ~Asset() = default;
  // The asset's kind, as templates name it ("Mesh", "Material", "Texture2D", ...).
  virtual const char* kind() const = 0;

  std::string name;
};

}  // namespace engine
