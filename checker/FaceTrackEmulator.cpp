#include "checker/FaceTrackEmulator.h"

#include <cmath>

#include "engine/noise/PerlinNoise.h"
#include "engine/text/Text.h"

namespace avs {

FaceTrackEmulator::FaceTrackEmulator(uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> u(0, 1), offset(0, 1000);
  for (size_t i = 0; i < 3; ++i) {
    position_.frequency[i] = 0.1f * (1 + 0.5f * u(random));
    position_.scale[i] = 2 * (1 + u(random));
    position_.offset[i] = offset(random);
    angle_.frequency[i] = 0.2f * (1 + u(random));
    angle_.scale[i] = 70 * (1 + u(random));
    angle_.offset[i] = offset(random);
  }
}

void FaceTrackEmulator::OnSwitched(bool active) {
  Send("SetTrackerActive", active ? "true" : "false");
  Send("SetGaze", active ? "true" : "false");
}

void FaceTrackEmulator::Tick(double t) {
  // Noise is centred on 0.5: shift it to swing both ways around the rest pose.
  const auto sample = [t](const Source& s, size_t i) {
    return (engine::PerlinNoise::Noise(static_cast<float>(t) * s.frequency[i], s.offset[i]) - 0.5f) * s.scale[i];
  };
  // Rounded to what tracking sends; "." as decimal separator whatever the process locale.
  const auto text = [](float v) { return engine::text::FormatFloat(std::round(v * 1000.0f) / 1000.0f); };
  Send("SetTrackerTarget", "pos:" + text(sample(position_, 0)) + "," + text(sample(position_, 1)) + "," +
                               text(sample(position_, 2)) + ";ang:" + text(sample(angle_, 0)) + "," +
                               text(sample(angle_, 1)) + "," + text(sample(angle_, 2)));
}

}  // namespace avs
