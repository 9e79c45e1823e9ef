#pragma once
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "parts/blendshapes/BlendShapeBag.h"

namespace avs {

// What every face component (head, eyes, mouth) authors about its meshes: the avatar's face
// objects whose skinned meshes take a part's meshes, and the blend-shape tuples of the face
// renderers. Each component's preset adds its own address books.
struct FacePreset {
  ENGINE_RECORD(FacePreset)
  std::vector<engine::Ref<engine::GameObject>> meshReplaceTargets;
  std::vector<BlendShapeBag> blendShapeTargets;
};

}  // namespace avs
