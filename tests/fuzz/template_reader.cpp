// Fuzz target: the model-template reader (GLB, extras, components, materials, textures) and
// instantiating what it accepts; the read with workers must give the same outcome.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/content/TemplateReader.h"
#include "engine/core/Scene.h"
#include "engine/core/TaskPool.h"
#include "tests/engine/content/ContentTestTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (engine::test::RegisterTestTypes(), true);
  (void)registered;
  engine::TemplateReader::Options options;
  options.maxTextureSize = 256;
  options.maxImageBytes = 256 * 256 * 4;
  const std::span<const uint8_t> bytes(data, size);
  auto prefab = engine::TemplateReader::Read(bytes, "fuzz.prefab", options);
  // Read with workers, the reads beside each other: the same outcome and the same first fault.
  static engine::TaskPool workers(3);
  auto source = engine::TemplateReader::Parse(bytes, "fuzz.prefab", engine::TemplateReader::Limits(),
                                              options.maxTextureSize, options.maxImageBytes, &workers);
  auto onWorkers = engine::TemplateReader::Build(*source, options);
  if (bool(onWorkers) != bool(prefab) || (!prefab && onWorkers.error() != prefab.error())) __builtin_trap();
  if (!prefab) return 0;
  engine::Scene live;
  (*prefab)->Instantiate(live);
  return 0;
}
