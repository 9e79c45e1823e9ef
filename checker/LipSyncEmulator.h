#pragma once
#include "checker/InputEmulator.h"

namespace avs {

// Sends mouth figures ("vowel,weight") picked by Perlin noise at the noise rates p1 to p3; switching
// off (and building) closes the mouth with "x,0".
class LipSyncEmulator final : public InputEmulator {
 public:
  float p1 = 0.91f, p2 = 0.39f, p3 = 0.22f;

  // The vowel for a noise value r: entry floor(r * 6) of the list, kept inside the list's 7 entries.
  static const char* Vowel(float r);

 protected:
  void OnSwitched(bool active) override;
  void Tick(double t) override;
};

}  // namespace avs
