/*
 * Paints small square textures pixel by pixel from formulas. Each public method hands Paint a
 * colour function of u and v, both between 0 and 1, and Paint samples it, converts the result to
 * bytes and returns a new texture. The colours depend on the arguments alone, with no random
 * source or shared state.
 */
#include "tools/avatar-sample-catalogue/TextureKit.h"

#include <algorithm>
#include <cmath>

namespace avs {

namespace {

using engine::Color;

constexpr int kSize = 32;

// Clamping matters because shading can push a channel past 1, as the 1.05 peak in Hair does.
// Rounding takes 0.5 to 128.
uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

template <class F>
std::shared_ptr<engine::Texture2D> Paint(std::string name, int w, int h, F&& colourAt) {
  auto t = std::make_shared<engine::Texture2D>();
  t->name = std::move(name);
  t->image.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Samples at pixel centres, so u and v never reach 0 or 1; at width 32 u runs from 0.015625
      // to 0.984375.
      Color c = colourAt((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
      uint8_t* p = t->image.At(x, y);
      p[0] = Byte(c.r), p[1] = Byte(c.g), p[2] = Byte(c.b), p[3] = Byte(c.a);
    }
  return t;
}

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Scale(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

}  // namespace

std::shared_ptr<engine::Texture2D> TextureKit::Skin(std::string name, const Color& tone, bool blush) {
  const Color cheek{0.95f, 0.55f, 0.55f, 1};
  return Paint(std::move(name), kSize, kSize, [&](float u, float v) {
    Color c = Scale(tone, 1.0f - 0.08f * v);  // rows top first: v grows downwards
    if (blush) {
      for (float cx : {0.3f, 0.7f}) {
        float d = std::hypot(u - cx, v - 0.6f);
        // The blend fades to nothing at radius 0.12, which avoids a visible rim: 0.35 at the
        // centre, 0.175 at distance 0.06.
        if (d < 0.12f) c = Mix(c, cheek, 0.35f * (1.0f - d / 0.12f));
      }
    }
    return c;
  });
}

std::shared_ptr<engine::Texture2D> TextureKit::Hair(std::string name, const Color& tone) {
  return Paint(std::move(name), kSize, kSize, [&](float u, float v) {
    // Six full waves across the width, with band between 0 and 1; at the top the brightness
    // therefore swings from about 0.8 to 1.05.
    float band = 0.5f + 0.5f * std::sin(u * 6.2831853f * 6.0f);
    return Scale(tone, 0.8f + 0.25f * band - 0.1f * v);
  });
}

std::shared_ptr<engine::Texture2D> TextureKit::Cloth(std::string name, const Color& a, const Color& b, Pattern pattern) {
  return Paint(std::move(name), kSize, kSize, [&](float u, float v) {
    switch (pattern) {
      // Eight stripe pairs over 32 rows make each stripe two rows high.
      case Pattern::Stripes: return std::fmod(v * 8.0f, 1.0f) < 0.5f ? a : b;
      case Pattern::Checks: return (int(u * 4) + int(v * 4)) % 2 == 0 ? a : b;
      case Pattern::Dots: return std::hypot(std::fmod(u * 4, 1.0f) - 0.5f, std::fmod(v * 4, 1.0f) - 0.5f) < 0.2f ? b : a;
      default: return Scale(a, 1.0f - 0.06f * v);
    }
  });
}

std::shared_ptr<engine::Texture2D> TextureKit::Iris(std::string name, const Color& iris) {
  return Paint(std::move(name), kSize, kSize, [&](float u, float v) {
    float d = std::hypot(u - 0.5f, v - 0.5f);
    // The order of the tests decides what lies on top: the highlight slightly overlaps the pupil,
    // so it is tested first.
    if (std::hypot(u - 0.4f, v - 0.38f) < 0.06f) return Color{1, 1, 1, 1};  // highlight
    if (d < 0.1f) return Color{0.05f, 0.05f, 0.07f, 1};                      // pupil
    // Darkens outwards, from factor 1.0 at the pupil's edge to 0.8 at the rim.
    if (d < 0.3f) return Scale(iris, 1.1f - d);                               // iris
    return Color{0.97f, 0.97f, 0.97f, 1};
  });
}

std::shared_ptr<engine::Texture2D> TextureKit::Mark(std::string name, const Color& colour, int shape) {
  return Paint(std::move(name), kSize, kSize, [&](float u, float v) {
    float d;
    // Shape numbers wrap, so 4 draws the same mark as 1.
    switch (shape % 3) {
      case 0: d = std::abs(v - 0.5f) * 2.5f + std::max(0.0f, std::abs(u - 0.5f) * 2.2f - 0.7f) * 3.0f; break;  // bar
      case 1: d = std::hypot(u - 0.5f, v - 0.5f) * 2.4f; break;                                                 // spot
      default: d = std::abs(std::abs(u - 0.5f) - std::abs(v - 0.5f)) * 4.0f; break;                            // cross
    }
    Color c = colour;
    // Opaque up to d = 0.2 and clear from 1.2 on; for the spot these are radii of about 0.083 and
    // 0.5.
    c.a = std::clamp(1.2f - d, 0.0f, 1.0f) * colour.a;
    return c;
  });
}

}  // namespace avs
