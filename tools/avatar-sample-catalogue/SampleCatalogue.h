#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "tools/avatar-bundle/BundleSource.h"

namespace avs {

// The sample catalogue, made from code: the common bundle, the avatar models, every part type of
// the catalogue naming, accessories for every attach point and a protected bundle. The same bytes
// on every run.
//
//   avatar-sample-catalogue --out DIR    writes DIR/content/ (the content folder, one sub-folder per
//                                        bundle), packs it into DIR/Android/ (the catalogue) and
//                                        writes DIR/checker-commands.json (the checker's commands)
class SampleCatalogue {
 public:
  // Every bundle, sorted by name. Fails when some content cannot be written.
  static engine::Result<std::vector<BundleSource>> Build();
  // Writes the bundles as a content folder (what `avatar-bundle pack` reads).
  static engine::Result<void> WriteContentFolder(const std::vector<BundleSource>& bundles,
                                                 const std::filesystem::path& folder);
  // Build, write DIR/content and pack it into DIR/Android.
  static engine::Result<void> Generate(const std::filesystem::path& out);
  // The avatar checker's catalogue asset: the built-in commands with the part units of this catalogue
  // (every unit follows the catalogue naming).
  static engine::Result<void> WriteCheckerCommands(const std::filesystem::path& path);
};

}  // namespace avs
