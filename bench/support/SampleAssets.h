#pragma once
// The sample catalogue built in memory, with templates and data assets read straight from its
// bundles: benchmarks measure the scene's work without the loader and the network in front of it,
// and the parts tests dress the sample avatar with real parts.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/Prefab.h"
#include "engine/core/Result.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

namespace avs::bench {

class SampleAssets {
 public:
  // Builds the catalogue (and registers the scene's types); throws std::runtime_error on failure.
  // With `silent`, the log is discarded from then on (benchmarks); otherwise it is left as it is.
  explicit SampleAssets(bool silent = true);

  // The template, read once and kept (as the asset loader's cache keeps loaded bundles); throws
  // std::runtime_error when it does not read.
  std::shared_ptr<engine::Prefab> Template(const std::string& bundle, const std::string& asset);

  // A data asset or template by entry name, from whichever bundle holds it (templates name assets of
  // other bundles: the common asset's motions and props).
  engine::Result<std::shared_ptr<engine::Asset>> Find(std::string_view kind, std::string_view name);

  const std::map<std::string, BundleSource>& bundles() const { return bundles_; }

  // One catalogue per program, built silent (benchmarks) or not (tests) by its first caller.
  static SampleAssets& Shared(bool silent = true);

 private:
  std::map<std::string, BundleSource> bundles_;
  std::map<std::string, std::shared_ptr<engine::Prefab>> loaded_;
};

}  // namespace avs::bench
