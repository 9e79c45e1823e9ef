#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"

namespace avs {

// Small procedural textures (deterministic pixels, so the catalogue is the same on every run).
class TextureKit {
 public:
  enum class Pattern { Plain, Stripes, Checks, Dots };

  // Skin with a soft shade towards the bottom; `blush` adds cheek spots (face textures).
  static std::shared_ptr<engine::Texture2D> Skin(std::string name, const engine::Color& tone, bool blush);
  // Hair strands: vertical bands of two shades.
  static std::shared_ptr<engine::Texture2D> Hair(std::string name, const engine::Color& tone);
  static std::shared_ptr<engine::Texture2D> Cloth(std::string name, const engine::Color& a, const engine::Color& b,
                                                  Pattern pattern);
  // An eye: white, coloured iris, pupil and highlight.
  static std::shared_ptr<engine::Texture2D> Iris(std::string name, const engine::Color& iris);
  // A soft-edged mark on a transparent ground (brows, nose shading, face paint).
  static std::shared_ptr<engine::Texture2D> Mark(std::string name, const engine::Color& colour, int shape);
};

}  // namespace avs
