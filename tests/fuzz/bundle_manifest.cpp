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
  std::vector<std::string> order;
  const size_t n = manifest.bundles.size();
  for (size_t i = 0; i < n; i += std::max<size_t>(1, n / 16))
    manifest.GetAllDependencies(manifest.bundles[i].name, order, nullptr);
  if (n > 0) manifest.GetAllDependencies(manifest.bundles.back().name, order, nullptr);
  manifest.Problems();
  // What was read writes and reads back the same.
  engine::BundleManifest again;
  if (!engine::BundleManifest::FromJson(manifest.ToJson(), again, nullptr) || again.ToJson() != manifest.ToJson())
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::BundleManifest manifest;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (engine::BundleManifest::FromJson(text, manifest, nullptr)) Walk(manifest);
  if (engine::BundleManifest::ReadBundleBytes(std::vector<uint8_t>(data, data + size), manifest, nullptr))
    Walk(manifest);
  return 0;
}
