// Fuzz target: the manifest reader (JSON text and the manifest bundle) and dependency walks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundles/BundleManifest.h"

namespace {

void Walk(const engine::BundleManifest& manifest) {
  std::vector<std::string> order;
  for (const auto& bundle : manifest.bundles) manifest.GetAllDependencies(bundle.name, order, nullptr);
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
