// Fuzz target: the bundle container reader and reads of every entry it accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto opened = engine::AssetBundle::Open("fuzz", std::vector<uint8_t>(data, data + size));
  if (!opened) return 0;
  const std::shared_ptr<const engine::AssetBundle>& bundle = *opened;
  // Everything accepted reads back and survives a rewrite.
  engine::BundleWriter writer;
  uint64_t sum = 0;
  for (const auto& entry : bundle->entries()) {
    auto bytes = bundle->Read(entry.name);
    if (!bytes || bytes->size() != entry.size) __builtin_trap();
    for (uint8_t b : *bytes) sum += b;
    (void)writer.Add(entry.name, *bytes);
  }
  if (!engine::AssetBundle::Open("rewritten", writer.Write())) __builtin_trap();
  volatile uint64_t keep = sum;
  (void)keep;
  return 0;
}
