// Fuzz target: the manifest reader (JSON text and the manifest bundle) and dependency walks, at
// sizes up to a real catalogue's (scripts/fuzz lets inputs grow to several megabytes here).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundles/BundleManifest.h"

namespace {

void Walk(const engine::BundleManifest& manifest) {
  // A few bundles spread over the list and the last one: a long chain's walk is long enough.
  const size_t n = manifest.bundles.size();
  for (size_t i = 0; i < n; i += std::max<size_t>(1, n / 16))
    (void)manifest.GetAllDependencies(manifest.bundles[i].name);
  if (n > 0) (void)manifest.GetAllDependencies(manifest.bundles.back().name);
  manifest.Problems();
  // What was read writes and reads back the same.
  auto again = engine::BundleManifest::FromJson(manifest.ToJson());
  if (!again || again->ToJson() != manifest.ToJson()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto manifest = engine::BundleManifest::FromJson(text)) Walk(*manifest);
  if (auto manifest = engine::BundleManifest::ReadBundleBytes(std::vector<uint8_t>(data, data + size))) Walk(*manifest);
  return 0;
}
