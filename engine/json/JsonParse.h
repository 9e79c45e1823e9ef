#pragma once
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"

namespace engine::json {

// How much JSON outside text may bring: bytes of text and nesting of arrays and objects.
struct Limits {
  int64_t maxBytes = 16ll * 1024 * 1024;
  int maxDepth = 64;
  // The limits of the present settings (maxJsonBytes, maxJsonDepth).
  static Limits FromSettings();
};

// The one parse of outside JSON text (records, the catalogue manifest, glTF, settings): text over
// `limits` is refused before parsing, nesting is checked while parsing, and a syntax error is a
// failure, never an exception. Any JSON value may come back; callers check its kind.
Result<nlohmann::json> Parse(std::string_view text, const Limits& limits);
inline Result<nlohmann::json> Parse(std::string_view text) { return Parse(text, Limits::FromSettings()); }

// Frees `value` (leaving null) in about half the time of its destructor, which first moves every
// element of each array and object onto a stack of its own. For large parsed texts that are dropped
// on a worker.
void Release(nlohmann::json& value);

}  // namespace engine::json
