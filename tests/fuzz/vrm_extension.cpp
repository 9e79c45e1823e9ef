// Fuzz target: the VRM extension reader over any JSON text, and its round trip.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/gltf/VrmExtension.h"
#include "engine/json/JsonParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed = engine::json::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  engine::VrmExtension vrm = engine::VrmExtension::FromJson(*parsed);
  // What was read writes out and reads back.
  engine::VrmExtension again = engine::VrmExtension::FromJson(vrm.ToJson());
  (void)again;
  return 0;
}
