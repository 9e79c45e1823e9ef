#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace avs {

// Fix-ups of the toon materials ("VRM/MToon") of the active renderers below `root` (their shared
// materials): the render state of each blend mode, no matcap, no outline.
class MToonManager {
 public:
  explicit MToonManager(engine::GameObject& root) : root_(&root) {}
  // Sets the render state that "_BlendMode" (0 opaque, 1 cutout, 2 transparent) asks for; other
  // modes are left as they are.
  void Reset();
  void SetNoMatCap();
  void SetNoOutline();

 private:
  template <class F>
  void ForEachToonMaterial(F&& f);
  engine::Ref<engine::GameObject> root_;
};

}  // namespace avs
