// Fuzz target: the JSON parse of outside text, held to nlohmann's own reader on every input (the
// same values of the same number kinds, the same refusals and error texts), under the default
// limits and under a small depth limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/json/JsonParse.h"
#include "tests/support/JsonReference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const engine::json::Limits limits : {engine::json::Limits{}, engine::json::Limits{1 << 20, 4}}) {
    auto got = engine::json::Parse(text, limits);
    auto want = avs::test::ReferenceJsonParse(text, limits);
    if (got.ok() != want.ok()) __builtin_trap();
    if (got.ok() ? !avs::test::SameJson(*got, *want) : got.error() != want.error()) __builtin_trap();
  }
  return 0;
}
