#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/Mesh.h"

namespace engine {

// Holds the mesh that a MeshRenderer on the same object draws.
class MeshFilter : public Component {
  ENGINE_COMPONENT(MeshFilter)
 public:
  std::shared_ptr<Mesh> sharedMesh;
};

}  // namespace engine
