#pragma once
#include <string>

#include "common/AvatarPrefabStatus.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// A VRM model with the avatar settings the scene applies to it. Travels as JSON beside the VRM file
// or inside a pvm container.
struct VrmPlimoData {
  ENGINE_RECORD(VrmPlimoData)
  enum class Coder { Raw = 0, Encrypted = 1 };

  struct Vrm {
    ENGINE_RECORD(Vrm)
    std::string name;
    std::string path;  // URL or file path of the VRM file; empty inside a pvm container
    Coder coder = Coder::Raw;
  };
  // Importer options.
  struct Gltf {
    ENGINE_RECORD(Gltf)
    int maxTextureSize = 4096;  // a value below 1 counts as 4096
  };

  Vrm vrm;
  AvatarPrefabStatus avatar;
  Gltf gltf;
};

}  // namespace avs
