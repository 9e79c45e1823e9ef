// Fuzz target: the settings file. Whatever it holds, reading it either fails with a message or gives
// settings whose numbers are finite and within their types.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/core/Settings.h"
#include "tests/support/TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const avs::testing::TempFolder temp("fuzz-settings");
  static const std::string path = (temp / "settings.json").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  engine::Settings settings;
  if (auto loaded = engine::Settings::Load(path, settings); !loaded) {
    if (loaded.error().empty()) __builtin_trap();
    return 0;
  }
  if (!std::isfinite(settings.connectTimeoutSeconds) || !std::isfinite(settings.totalTimeoutSeconds)) __builtin_trap();
  return 0;
}
