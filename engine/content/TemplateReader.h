#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/content/AssetLookup.h"
#include "engine/content/Prefab.h"
#include "engine/content/TemplateSource.h"
#include "engine/gltf/GlbReader.h"

namespace engine {

class TaskPool;

// Reads a model template: a GLB whose nodes carry their components as JSON in extras (the keys are
// in TemplateFormat). Builds, in a Prefab's inert scene:
// - one game object per node of the GLB's scene, with its name, local pose and active flag; a GLB
//   with several root nodes gets a root object named after the template;
// - for a node with a mesh, its renderer: a SkinnedMeshRenderer (bones = the skin's joints, bind
//   poses = its inverse bind matrices) when the node has a skin or the mesh has morph targets,
//   otherwise a MeshFilter and a MeshRenderer; sub-mesh i draws with the material of primitive i;
// - the components listed in the node's extras, by registered type name, with their fields read
//   through the reflection (a listed renderer type already made for the node takes the fields);
// - materials from the material extras (shader by name, properties, keywords, tags), or from the
//   glTF metallic-roughness values on "Standard" when there are none; textures from PNG images.
// The GLB's JSON is held to the settings' JSON size and depth limits.
// Outside input: anything wrong (a damaged GLB, an unknown component type, a reference out of range,
// a field of the wrong type) fails with a message that names the template, the node and the field,
// e.g. `hair.prefab: node 3 "hair_root", component PartsHair: field "skin": node 40 out of range
// (12 nodes)`.
class TemplateReader {
 public:
  struct Options {
    // For data assets and other templates the template names ({"data": ...}, {"prefab": ...}).
    AssetLookup lookup;
    // Largest texture width or height (below 1: 4096). A larger texture is scaled by nearest-point
    // sampling to maxTextureSize x maxTextureSize, with a warning.
    int maxTextureSize = 4096;
    // Largest decoded texture in bytes (width x height x 4, from the image's header, before it is
    // decoded); a larger one fails the read. 0: the settings' maxImageBytes.
    int64_t maxImageBytes = 0;
  };

  static Result<std::shared_ptr<Prefab>> Read(std::span<const uint8_t> glb, std::string name, const Options& options);

  // Read in two steps, the first on any thread: Parse reads the GLB within `limits` (Limits() are
  // the settings', to be taken on the engine thread), decodes the textures, reads the meshes and
  // makes the Prefab's game objects (nothing else: components, materials and references touch
  // engine state); it never fails, a fault is kept in the source (maxImageBytes 0: the settings'
  // maxImageBytes, read where Parse runs). Build finishes the Prefab on the engine thread (once per
  // source: it takes the Prefab, textures and meshes over), with the same result and error text as
  // Read. With `workers`, Parse spreads what it reads once the GLB is read (the tree, each mesh,
  // each texture) over those of the pool's threads that are free, and may be called from one of the
  // pool's jobs; the source is the same as without.
  static GlbReader::Options Limits();
  static std::shared_ptr<TemplateSource> Parse(std::span<const uint8_t> glb, std::string name,
                                               const GlbReader::Options& limits, int maxTextureSize = 4096,
                                               int64_t maxImageBytes = 0, TaskPool* workers = nullptr);
  static Result<std::shared_ptr<Prefab>> Build(TemplateSource& source, const Options& options);
};

}  // namespace engine
