#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Result.h"
#include "engine/gltf/GltfDocument.h"

namespace engine {

// Writes a tree of game objects as a model template (the inverse of TemplateReader): one node per
// object (pre-order, inactive ones included), meshes of renderers as glTF meshes with their skins
// (bones must be objects of the tree, bind poses one per bone), materials with their properties in
// extras and a metallic-roughness approximation for standard tools, textures as PNG images, and
// every reflected component in the node's extras. References to objects outside the tree, assets
// that cannot be named, or components without a reflected type are errors. Asset names are made
// unique per kind within the file ("body", "body_1"). Deterministic: the same tree gives the same
// bytes.
class TemplateWriter {
 public:
  static Result<GltfDocument> ToDocument(const GameObject& root);
  // The nodes, meshes, skins, materials and textures alone, for other glTF formats: components are
  // left out, so a tree may hold any (a live avatar), and an empty bone slot of a skin gets a
  // placeholder bone instead of failing.
  static Result<GltfDocument> ToMeshDocument(const GameObject& root);
  static Result<std::vector<uint8_t>> Write(const GameObject& root);
};

}  // namespace engine
