// Fuzz target: the model-template reader (GLB, extras, components, materials, textures) and
// instantiating what it accepts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/content/TemplateReader.h"
#include "engine/core/Scene.h"
#include "tests/engine/content/ContentTestTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (engine::test::RegisterTestTypes(), true);
  (void)registered;
  engine::TemplateReader::Options options;
  options.maxTextureSize = 256;
  options.maxImageBytes = 256 * 256 * 4;
  auto prefab = engine::TemplateReader::Read(std::span<const uint8_t>(data, size), "fuzz.prefab", options);
  if (!prefab) return 0;
  engine::Scene live;
  (*prefab)->Instantiate(live);
  return 0;
}
