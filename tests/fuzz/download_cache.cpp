// Fuzz target: the download cache folder's contents. The input is a list of files the folder holds
// ("NAME\nSIZE\nBYTES..." records); the cache then looks bundles up, stores one and prunes, and must
// neither crash nor hand out a copy that does not match what was asked for.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/DownloadCache.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const avs::testing::TempFolder temp("fuzz-cache");
  const fs::path& folder = temp.path();
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  engine::DownloadCache cache(folder);
  // Names that map to real entries, so that some inputs hit them.
  const std::string hashOfAbc = engine::BundleManifest::HashOf(std::vector<uint8_t>{'a', 'b', 'c'});
  const std::string realName = cache.PathOf("hair_f_0001", hashOfAbc).filename().string();

  std::string_view in(reinterpret_cast<const char*>(data), size);
  for (int files = 0; !in.empty() && files < 8; ++files) {
    const size_t nameEnd = in.find('\n');
    if (nameEnd == std::string_view::npos) break;
    std::string name(in.substr(0, nameEnd));
    in.remove_prefix(nameEnd + 1);
    if (name == "@") name = realName;
    const size_t sizeEnd = in.find('\n');
    if (sizeEnd == std::string_view::npos) break;
    size_t length = 0;
    for (char c : in.substr(0, sizeEnd))
      length = (c >= '0' && c <= '9') ? std::min<size_t>(length * 10 + size_t(c - '0'), 1 << 16) : length;
    in.remove_prefix(sizeEnd + 1);
    length = std::min(length, in.size());
    const fs::path path = folder / name;
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      in.remove_prefix(length);
      continue;
    }
    if (length % 7 == 3)
      fs::create_directories(path, ec);  // a folder where a file is expected
    else
      std::ofstream(path, std::ios::binary).write(in.data(), std::streamsize(length));
    in.remove_prefix(length);
  }
  std::string note;
  if (auto found = cache.Find("hair_f_0001", hashOfAbc, 3, &note))
    if (engine::BundleManifest::HashOf(*found) != hashOfAbc) __builtin_trap();
  (void)cache.Store("hair_f_0001", hashOfAbc, std::vector<uint8_t>{'a', 'b', 'c'});
  cache.Prune(0);
  cache.PruneLater(0).wait();
  cache.Prune(-1);
  return 0;
}
