#pragma once
#include <vector>

#include "engine/content/DataAsset.h"

namespace avs {

// Weighted draw of an index: index i with probability weights[i] / sum.
class Raffle : public engine::DataAsset {
 public:
  ENGINE_RECORD(Raffle)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }
  std::vector<float> weights;

  // `u` uniform in [0, 1]: the first index whose running sum exceeds u x sum; the last one when
  // none does; 0 without weights.
  int Get(float u) const;
};

}  // namespace avs
