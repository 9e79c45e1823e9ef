/*
 * Registers the engine's component types by name lookup's registry, TypeRegistry, in one fixed
 * sequence.
 */
#include "engine/content/ContentTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

void ContentTypes::RegisterEngineTypes() {
  // The static's initialiser runs once even when several threads arrive together, so later calls
  // register nothing again.
  static const bool done = [] {
    TypeRegistry::Register(SkinnedMeshRenderer::StaticType());
    TypeRegistry::Register(MeshRenderer::StaticType());
    TypeRegistry::Register(MeshFilter::StaticType());
    TypeRegistry::Register(Camera::StaticType());
    TypeRegistry::Register(Light::StaticType());
    return true;
  }();
  (void)done;
}

}  // namespace engine
