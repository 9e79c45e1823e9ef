#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "common/EmotionType.h"
#include "common/SkinBinder.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "parts/blendshapes/BlendShapeAddressBook.h"
#include "parts/blendshapes/BlendShapeBag.h"
#include "parts/blendshapes/BlendShapeProxy.h"
#include "parts/face/FacePreset.h"

namespace avs {

// The mesh side of a face component (head, eyes, mouth), one per component: a part's skinned meshes
// copied onto the preset's targets, its blend-shape tuples taken in place of the preset's, and the
// proxy that writes the component's weights into the face renderers. Every call does nothing until
// Build.
class FaceMeshes {
 public:
  // `preset` belongs to `owner` and outlives this object; the proxy steps while `owner` is active.
  void Build(engine::Component& owner, engine::GameObject& root, FacePreset& preset);
  // Copies `meshes` (a part's mesh objects) onto the preset's targets through `binder`; with
  // `tuples`, the tuples of the target renderers of the same name are replaced by the part's.
  void Replace(SkinBinder& binder, const std::vector<engine::Ref<engine::GameObject>>& meshes,
               const std::vector<BlendShapeBag>* tuples);
  // Resolves the books' addresses in `bags` into the preset's tuples (the shape shifter's bags).
  void UpdateBlendShapeTargets(const std::vector<const BlendShapeAddressBook*>& books,
                               const std::vector<BlendShapeBag>& bags);
  // Sets every address of `book`: the first whose target is `target` to `weight`, the others to 0.
  void ShowOne(const BlendShapeAddressBook* book, std::string_view target, float weight);
  BlendShapeProxy* proxy() const { return proxy_.get(); }

  // The address target that shows `emotion` in the eye and mouth books; empty for none.
  static std::string_view EmotionTarget(EmotionType emotion);

 private:
  engine::Ref<engine::GameObject> root_;
  FacePreset* preset_ = nullptr;
  std::unique_ptr<BlendShapeProxy> proxy_;
};

}  // namespace avs
