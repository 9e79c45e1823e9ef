/*
 * Turns scene time into a vowel and a weight through Perlin noise and sends both as one mouth
 * command per tick.
 */
#include "checker/LipSyncEmulator.h"

#include <algorithm>
#include <cmath>

#include "engine/noise/PerlinNoise.h"
#include "engine/text/Text.h"

namespace avs {

const char* LipSyncEmulator::Vowel(float r) {
  static const char* const kVowels[] = {"a", "i", "a", "u", "o", "e", "o"};
  // A value of 0.5 gives index 3, "u", and 1.0 gives 6, the last entry. Clamping happens before
  // the cast because converting an out-of-range float to int is undefined; a non-finite value
  // picks "a".
  const float index = std::isfinite(r) ? std::floor(r * 6) : 0.0f;
  return kVowels[static_cast<int>(std::clamp(index, 0.0f, 6.0f))];
}

void LipSyncEmulator::OnSwitched(bool active) {
  if (!active) Send("SetMouthFigure", "x,0");
}

void LipSyncEmulator::Tick(double time) {
  const float t = static_cast<float>(time);
  const float r = engine::PerlinNoise::Noise(p1 * t, 0);
  const float s = engine::PerlinNoise::Noise(p2 * t * engine::PerlinNoise::Noise(p3 * t, 0.5f), 0.75f);
  Send("SetMouthFigure", std::string(Vowel(r)) + "," + engine::text::FormatFloat(std::round(s * 1000.0f) / 1000.0f));
}

}  // namespace avs
