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
  // True when freeing it touches nothing but memory it owns (no scene objects, GPU objects or
  // templates, nothing the frame thread reads without holding a reference): the last reference may
  // then be dropped on the release worker (ReleaseLater).
  virtual bool freesAnywhere() const { return false; }

  std::string name;
};

}  // namespace engine
