#pragma once
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace avs {

// Puts the skinned meshes of part templates onto an avatar's renderers. A target takes the source's
// mesh and materials at once; its bones become, for each source bone, the first object below the
// avatar's root (root itself and inactive objects included) with that bone's name, or none; its
// root bone becomes the first of the new bones named like its present root bone, when there is one.
//
// Bones are found through one index of the avatar's names. While held (the parts of one update
// being applied), the bone lists are bound together by Bind, against the avatar as the last part
// left it, so that N parts cost one walk of the avatar instead of one each; a later copy onto the
// same renderer replaces the earlier one. Not held, a copy binds at once.
class SkinBinder {
 public:
  // Queues the bone lists of the copies that follow until Bind.
  void Hold() { held_ = true; }
  bool held() const { return held_; }
  // A missing source or target changes nothing (logged).
  void Copy(engine::GameObject& root, const engine::SkinnedMeshRenderer* source, engine::SkinnedMeshRenderer* target);
  // For each skinned mesh below the source objects (active ones), the first skinned mesh below the
  // target objects with the same object name takes it with Copy. Absent objects are skipped.
  void CopyAll(engine::GameObject& root, const std::vector<engine::Ref<engine::GameObject>>& sources,
               const std::vector<engine::Ref<engine::GameObject>>& targets);
  // Binds the queued bone lists (targets gone since are skipped) and stops holding.
  void Bind();

 private:
  struct Pending {
    engine::Ref<engine::SkinnedMeshRenderer> target;
    std::vector<std::string> bones;  // source bone names; empty for a missing bone
    std::vector<bool> present;
  };

  engine::Ref<engine::GameObject> root_;
  std::vector<Pending> pending_;
  bool held_ = false;
};

}  // namespace avs
