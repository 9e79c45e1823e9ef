#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "tools/avatar-bundle/BundleSource.h"

namespace avs {

// A content folder: one sub-folder per bundle, named after the bundle. Every file below a bundle's
// folder is an entry, named by its path relative to that folder ("/"-separated, lower case), except
// the optional description "bundle.json" at the top of the folder:
//   {"dependencies": ["common", "shaders"]}
// Names beginning with "." (files and folders) are skipped; plain files at the top of the content
// folder are ignored.
struct ContentFolder {
  static constexpr const char* DescriptionFile = "bundle.json";

  // The bundle folders, sorted by name; fails for an unreadable folder, a folder name that is not a
  // valid bundle name, or a link that leaves the folder.
  static engine::Result<std::vector<std::filesystem::path>> List(const std::filesystem::path& root);
  // Reads one bundle folder: description and entries. Fails for entry names that collide ignoring
  // case, among other faults.
  static engine::Result<BundleSource> Read(const std::filesystem::path& folder);
};

}  // namespace avs
