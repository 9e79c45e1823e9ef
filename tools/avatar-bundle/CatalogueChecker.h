#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace avs {

// Checks a catalogue folder: the manifest bundle opens and reads; every listed bundle's file exists
// with the listed size and hash, and opens (a protected one decrypts under the bundle password
// setting, and must not be stored plain); every dependency is listed and none forms a cycle.
struct CatalogueChecker {
  struct Report {
    std::vector<std::string> problems;  // each makes the check fail
    std::vector<std::string> warnings;  // files not listed, and the like
    size_t bundles = 0;
    bool ok() const { return problems.empty(); }
  };

  // `folder` is the platform folder (holding the file "Android") or a folder that holds it.
  static Report Check(const std::filesystem::path& folder);
  // The platform folder for `folder`, or empty when neither it nor its "Android" sub-folder holds the
  // manifest bundle.
  static std::filesystem::path PlatformFolderOf(const std::filesystem::path& folder);
};

}  // namespace avs
