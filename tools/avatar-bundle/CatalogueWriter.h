#pragma once
#include <filesystem>
#include <string>

#include "engine/bundles/BundleManifest.h"
#include "engine/core/Result.h"
#include "tools/avatar-bundle/BundleSource.h"

namespace avs {

// Writes a catalogue folder ready to be served: destination/Android/ with every bundle and the
// manifest bundle "Android". Protected bundles (AssetCryptoUtility::ShouldBeEncrypted) are stored
// encrypted under the bundle password setting. The output depends only on the bundles given: every
// file is the same bytes on every run. Files are written through a temporary and renamed into place.
//
//   CatalogueWriter writer(dest);
//   writer.Add(bundle);   // for each bundle
//   writer.Finish();      // checks dependencies, writes the manifest
class CatalogueWriter {
 public:
  explicit CatalogueWriter(std::filesystem::path destination);

  // The platform folder the files go to.
  const std::filesystem::path& folder() const { return folder_; }
  // Writes one bundle file and records it in the manifest. Fails for an invalid or repeated name.
  engine::Result<void> Add(const BundleSource& bundle);
  // Fails, writing no manifest, when a dependency is not among the bundles added or dependencies form
  // a cycle.
  engine::Result<void> Finish();
  const engine::BundleManifest& manifest() const { return manifest_; }

 private:
  std::filesystem::path folder_;
  engine::BundleManifest manifest_;
};

}  // namespace avs
