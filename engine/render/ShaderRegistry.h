#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Shader.h"

namespace engine {

// The process's named shaders. Built in:
//   "Standard" (2000, the fallback), "Unlit" (2000), "VRM/MToon" (2000), "VRM/UnlitTransparent"
//   (3000), the avatar shaders "Avatar/Skin" (tints "_SkinColor", "_SkinBlendColor"),
//   "Avatar/Hair" (tint "_HairBlendColor", "_Discard" cut-away), "Avatar/HairBlow Transparent"
//   (tint "_HairBlendColor", 3000), "Avatar/Costume", "Avatar/Eye", "Avatar/lens Transparent" (3000),
//   and the image effects "Hidden/Bloom" and "Hidden/CircleOut".
// Content may register more; a later record with the same name replaces the earlier one.
class ShaderRegistry {
 public:
  static void Register(std::shared_ptr<Shader> shader);
  // The record with exactly that name, or null.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // The record with that name, or "Standard" when there is none.
  static std::shared_ptr<Shader> Get(std::string_view name);
  static std::shared_ptr<Shader> Standard();
  static const std::vector<std::shared_ptr<Shader>>& All();
};

}  // namespace engine
