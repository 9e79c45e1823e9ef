#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/json/JsonParse.h"

namespace engine {

class AssetBundle;

// The catalogue's manifest: every bundle with the SHA-256 of its file as served (for a protected
// bundle, of its encrypted file), its size in bytes and the bundles it needs. It travels as the JSON
// entry "manifest.json" of the manifest bundle, which is named after the platform folder ("Android")
// and is itself not listed.
//
//   {"bundles": [{"dependencies": ["common"], "hash": "<64 hex digits>", "name": "hair_f_0001",
//                 "size": 1234}, ...],
//    "format": 1, "platform": "Android"}
struct BundleManifest {
  static constexpr std::string_view PlatformFolder = "Android";
  static constexpr std::string_view EntryName = "manifest.json";
  static constexpr int Format = 1;

  struct Bundle {
    std::string name;
    std::string hash;  // lower-case hex SHA-256
    uint64_t size = 0;
    std::vector<std::string> dependencies;
  };

  std::string platform = std::string(PlatformFolder);
  // Sorted by name, names unique.
  std::vector<Bundle> bundles;

  // The lower-case hex SHA-256 of `bytes`.
  static std::string HashOf(std::span<const uint8_t> bytes);

  const Bundle* Find(std::string_view name) const;
  // Adds or replaces a bundle, keeping the list sorted.
  void Set(Bundle bundle);

  // Every bundle `name` needs, directly or through others, each once, in load order (a bundle comes
  // after the bundles it needs). Fails when `name`, or one it needs, is not listed, or the
  // dependencies form a cycle.
  Result<std::vector<std::string>> GetAllDependencies(std::string_view name) const;
  // Faults between entries: dependencies on bundles that are not listed, and cycles. Empty when none.
  std::vector<std::string> Problems() const;

  // The bounds of a read: the settings' JSON limits, maxManifestBundles and maxBundleDependencies,
  // taken on the engine thread for a read on a worker.
  struct Limits {
    json::Limits json;
    int maxBundles = 0;
    int maxDependencies = 0;
    static Limits FromSettings();
  };

  // Deterministic JSON text (sorted keys, two-space indentation, final newline).
  std::string ToJson() const;
  // Reads the JSON form. Checks the shape, the format number, bundle and dependency names
  // (BundleName::IsValid), hashes (64 hex digits), sizes, and that names are unique; text size and
  // nesting are bounded by the JSON limits. It does not check that dependencies exist (Problems
  // does).
  static Result<BundleManifest> FromJson(std::string_view text, const Limits& limits = Limits::FromSettings());

  // The manifest bundle: a container holding the JSON entry.
  std::vector<uint8_t> WriteBundle() const;
  // Reads the manifest from a loaded manifest bundle.
  static Result<BundleManifest> Read(const AssetBundle& bundle, const Limits& limits = Limits::FromSettings());
  // Opens the manifest bundle's bytes and reads the manifest from it.
  static Result<BundleManifest> ReadBundleBytes(std::vector<uint8_t> bytes,
                                                const Limits& limits = Limits::FromSettings());
};

}  // namespace engine
