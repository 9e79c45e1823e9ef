#pragma once
#include <memory>
#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/render/Texture2D.h"

namespace avs {

// A texture a nose or face-paint part gives the face material: the texture property `name` takes
// `texture` (none clears it). `index` is kept as authored.
struct OverrideTexture {
  ENGINE_RECORD(OverrideTexture)
  int index = 0;
  std::string name;
  std::shared_ptr<engine::Texture2D> texture;
};

}  // namespace avs
