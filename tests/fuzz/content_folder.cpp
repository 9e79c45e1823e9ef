// Fuzz target: a content folder for `avatar-bundle pack`: its bundle.json and entry files, and
// symbolic links inside it. The input is a list of records "KIND NAME\nSIZE\nBYTES...", KIND being
// f (a file), d (a folder) or l (a link to BYTES).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/log/Debug.h"
#include "tests/support/TempFolder.h"
#include "tools/avatar-bundle/BundleSource.h"
#include "tools/avatar-bundle/ContentFolder.h"

namespace fs = std::filesystem;

namespace {

// Names stay inside the folder: no absolute paths, no "..", and no link on the way (a link made by
// an earlier record could lead the write outside).
bool Safe(const fs::path& root, const fs::path& relative) {
  if (relative.empty() || relative.is_absolute()) return false;
  fs::path at = root;
  for (const auto& part : relative) {
    if (part == ".." || part == ".") return false;
    at /= part;
    std::error_code ec;  // a name the file system refuses (too long) is no place to write either
    if (fs::is_symlink(at, ec) || ec) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Debug::SetSink([](engine::LogType, std::string_view) {}), true);
  (void)quiet;
  static const avs::testing::TempFolder temp("fuzz-content");
  const fs::path& root = temp.path();
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "common", ec);
  std::ofstream(root / "common" / "avatarcommonasset.prefab") << "x";

  std::string_view in(reinterpret_cast<const char*>(data), size);
  for (int records = 0; !in.empty() && records < 16; ++records) {
    const size_t headEnd = in.find('\n');
    if (headEnd == std::string_view::npos || headEnd < 2) break;
    const char kind = in[0];
    const fs::path relative(std::string(in.substr(2, headEnd - 2)));
    in.remove_prefix(headEnd + 1);
    const size_t sizeEnd = in.find('\n');
    if (sizeEnd == std::string_view::npos) break;
    size_t length = 0;
    for (char c : in.substr(0, sizeEnd))
      if (c >= '0' && c <= '9') length = std::min<size_t>(length * 10 + size_t(c - '0'), 1 << 20);
    in.remove_prefix(sizeEnd + 1);
    length = std::min(length, in.size());
    const std::string_view bytes = in.substr(0, length);
    in.remove_prefix(length);
    if (!Safe(root, relative)) continue;
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path(), ec);
    if (kind == 'd')
      fs::create_directories(path, ec);
    else if (kind == 'l')
      fs::create_symlink(std::string(bytes), path, ec);
    else
      std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  auto bundles = avs::ContentFolder::List(root);
  if (!bundles) return 0;
  for (const fs::path& folder : *bundles) {
    auto source = avs::ContentFolder::Read(folder);
    if (source && source->name != folder.filename().string()) __builtin_trap();
  }
  return 0;
}
