#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace avs {

// The commands of avatar-bundle. Each returns the process exit status: 0 on success, 1 when the
// command failed (the reason is logged as an error), 2 for a usage error. Listings go to `out`,
// progress and problems to the engine log.
//
//   avatar-bundle [--settings FILE] pack SRC DEST   content folder -> DEST/Android/
//   avatar-bundle [--settings FILE] list BUNDLE     entry names and sizes (decrypts a protected one)
//   avatar-bundle [--settings FILE] check DIR       manifest, sizes, hashes, dependencies
struct BundleTool {
  static int Main(const std::vector<std::string>& args, std::ostream& out);

  static int Pack(const std::filesystem::path& source, const std::filesystem::path& destination);
  static int List(const std::filesystem::path& bundle, std::ostream& out);
  static int Check(const std::filesystem::path& folder);
};

}  // namespace avs
