#pragma once

namespace engine {

// Registers the engine's own reflected component types (renderers, mesh filter, camera, light) in
// the TypeRegistry, so that templates can name them. Idempotent; the template reader calls it.
// Subsystems register their own component types the same way before loading templates.
struct ContentTypes {
  static void RegisterEngineTypes();
};

}  // namespace engine
