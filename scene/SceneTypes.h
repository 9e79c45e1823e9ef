#pragma once

namespace avs {

// Registers every component and data-asset type that model templates may name (the engine's and
// the scene's). Idempotent; SceneSetup and the content tools call it before reading templates.
class SceneTypes {
 public:
  static void Register();
};

}  // namespace avs
