#pragma once
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace avs {

// Rewrites part elements of older catalogue namings into the current ones.
class HeadAssetUtility {
 public:
  // `fields`: header word, bundle, asset, options... (at least three). Returns the fields to load;
  // fails when a tops/bottoms/mouth/eye asset name cannot be read (its numbers are not decimal, or
  // a tops/bottoms name has fewer than four "_"-pieces).
  static engine::Result<std::vector<std::string>> CommandConvert(const std::vector<std::string>& fields);
};

}  // namespace avs
