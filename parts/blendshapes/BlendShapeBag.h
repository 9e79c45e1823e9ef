/*
 * Pairs one renderer with the tuples that BlendShapeProxy looks up by key to find blend-shape
 * indices on its mesh.
 */
#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "parts/blendshapes/BlendShapeTuple.h"

namespace avs {

// The tuples of one renderer.
struct BlendShapeBag {
  ENGINE_RECORD(BlendShapeBag)
  engine::Ref<engine::SkinnedMeshRenderer> skin;
  std::vector<BlendShapeTuple> tuples;
};

}  // namespace avs
