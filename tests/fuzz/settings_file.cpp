// Fuzz target: the settings file. Whatever it holds, reading it either fails with a message or gives
// settings whose numbers are finite and within their types.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("avs-fuzz-settings-" + std::to_string(::getpid()) + ".json")).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  engine::Settings settings;
  std::string error;
  if (!engine::Settings::Load(path, settings, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (!std::isfinite(settings.connectTimeoutSeconds) || !std::isfinite(settings.totalTimeoutSeconds)) __builtin_trap();
  return 0;
}
