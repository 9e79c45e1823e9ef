/*
 * Sizes accessor elements: components per type times bytes per component, so a VEC3 of kFloat
 * takes 3 * 4 = 12 bytes, before any stride or matrix column padding.
 */
#include "engine/gltf/GltfDocument.h"

namespace engine {

int GltfDocument::ComponentCount(const std::string& type) {
  if (type == "SCALAR") return 1;
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4" || type == "MAT2") return 4;
  if (type == "MAT3") return 9;
  if (type == "MAT4") return 16;
  return 0;
}

int GltfDocument::ComponentSize(int componentType) {
  switch (componentType) {
    case kByte:
    case kUnsignedByte: return 1;
    case kShort:
    case kUnsignedShort: return 2;
    case kUnsignedInt:
    case kFloat: return 4;
    default: return 0;
  }
}

}  // namespace engine
