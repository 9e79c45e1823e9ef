#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/Prefab.h"
#include "engine/core/Result.h"
#include "engine/gltf/GltfDocument.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace engine {

// A model template read as far as its bytes alone allow: the GLB's document, its textures decoded,
// its meshes read and its tree of game objects made (in the Prefab's inert scene, without
// components). Made on any thread by TemplateReader::Parse, then built into the Prefab once, on the
// engine thread, by TemplateReader::Build (which takes the Prefab, textures and meshes over). A
// fault found here is kept and reported by Build at the point where a whole read reports it, so
// the error texts are those of TemplateReader::Read.
struct TemplateSource {
  // A mesh read for a node's (mesh, skin) pair, or the fault that stopped it: the text after the
  // using node's name in the error.
  using MeshRead = Result<std::shared_ptr<Mesh>>;

  std::string name;
  // The GLB's document, or why it could not be read: the error text after the template's name.
  Result<GltfDocument> document = Fail("not read");
  std::vector<std::shared_ptr<Texture2D>> textures;  // in file order, up to a faulty one
  Result<void> texturesRead;                         // fails when a texture stopped the read
  std::vector<std::string> warnings;                 // logged by Build, on the engine thread
  std::map<std::pair<int, int>, MeshRead> meshes;
  // The Prefab with its game objects (null when the textures stopped the read), the objects by
  // node index, and the fault that stopped the tree (the text after the template's name).
  std::shared_ptr<Prefab> prefab;
  std::vector<GameObject*> objects;
  Result<void> tree = Fail("not read");
};

}  // namespace engine
