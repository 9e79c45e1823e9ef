#pragma once
#include <optional>
#include <string>
#include <vector>

namespace avs {

// Rewrites part elements of older catalogue namings into the current ones.
class HeadAssetUtility {
 public:
  // `fields`: header word, bundle, asset, options... (at least three). Returns the fields to load;
  // absent when a tops/bottoms/mouth/eye asset name cannot be read (its numbers are not decimal, or
  // a tops/bottoms name has fewer than four "_"-pieces).
  static std::optional<std::vector<std::string>> CommandConvert(const std::vector<std::string>& fields,
                                                                 std::string* error = nullptr);
};

}  // namespace avs
