/*
 * Sizes the buffer from the file's length, then fills it with a single read.
 */
#include "engine/core/ReadFile.h"

#include <fstream>
#include <system_error>

namespace engine {

Result<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return Fail("cannot read " + path.string() + ": not a file");
  const uintmax_t size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) return Fail("cannot read " + path.string());
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // A file that shrank since its size was taken fails here as a short read; an empty one skips the
  // read.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return Fail("cannot read " + path.string());
  return bytes;
}

}  // namespace engine
