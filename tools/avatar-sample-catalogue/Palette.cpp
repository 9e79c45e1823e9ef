/*
 * Maps a whole number to a colour by wrapping it around a fixed table, so callers can pass raw
 * values such as the result of Pick without knowing a table's length.
 */
#include "tools/avatar-sample-catalogue/Palette.h"

#include <array>

namespace avs {

namespace {
// Negative indices are mirrored before the wrap, so -2 and 2 give the same entry. Pick(2, 1) is
// 11, which lands on entry 3 of the eight cloth colours and entry 1 of the five skin colours.
template <size_t N>
engine::Color At(const std::array<engine::Color, N>& table, int index) {
  return table[size_t(index < 0 ? -index : index) % N];
}
}  // namespace

engine::Color Palette::Skin(int index) {
  static const std::array<engine::Color, 5> t{{{0.99f, 0.93f, 0.88f, 1}, {0.96f, 0.84f, 0.74f, 1}, {0.87f, 0.70f, 0.56f, 1},
                                               {0.70f, 0.52f, 0.40f, 1}, {0.50f, 0.36f, 0.27f, 1}}};
  return At(t, index);
}
engine::Color Palette::Hair(int index) {
  static const std::array<engine::Color, 6> t{{{0.38f, 0.29f, 0.24f, 1}, {0.12f, 0.10f, 0.10f, 1}, {0.80f, 0.65f, 0.40f, 1},
                                               {0.60f, 0.25f, 0.15f, 1}, {0.45f, 0.45f, 0.55f, 1}, {0.85f, 0.55f, 0.65f, 1}}};
  return At(t, index);
}
engine::Color Palette::Cloth(int index) {
  static const std::array<engine::Color, 8> t{{{0.20f, 0.30f, 0.60f, 1}, {0.85f, 0.20f, 0.25f, 1}, {0.95f, 0.95f, 0.92f, 1},
                                               {0.15f, 0.15f, 0.18f, 1}, {0.30f, 0.60f, 0.35f, 1}, {0.95f, 0.75f, 0.20f, 1},
                                               {0.55f, 0.35f, 0.65f, 1}, {0.45f, 0.70f, 0.85f, 1}}};
  return At(t, index);
}
// The offset goes in before the wrap, so for one non-negative index the accent differs from the
// cloth: 11 gives cloth 3 and accent 14 % 8 = 6.
engine::Color Palette::Accent(int index) { return Cloth(index + 3); }
engine::Color Palette::Iris(int index) {
  static const std::array<engine::Color, 5> t{{{0.35f, 0.22f, 0.12f, 1}, {0.20f, 0.40f, 0.70f, 1}, {0.25f, 0.55f, 0.30f, 1},
                                               {0.45f, 0.45f, 0.45f, 1}, {0.60f, 0.20f, 0.45f, 1}}};
  return At(t, index);
}

}  // namespace avs
