/*
 * Checks a catalogue folder against its manifest and collects what it finds in a report instead of
 * stopping at the first fault. It finds the folder that holds the manifest bundle, reads the
 * manifest, then goes through the listed bundles, comparing size and hash and opening each one.
 * Last come the manifest's own problems and a search for files it does not list. Without a
 * readable manifest there is nothing to compare with, so the check ends there.
 */
#include "tools/avatar-bundle/CatalogueChecker.h"

#include <fstream>
#include <iterator>
#include <set>

#include "assets/AssetBundleCryptoDownloadFromWebOperation.h"
#include "assets/AssetCryptoUtility.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/core/ReadFile.h"
#include "engine/log/Debug.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

std::string Entries(size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// On failure out keeps its old content, so callers have to test the result before they use it.
bool ReadBytes(const fs::path& path, std::vector<uint8_t>& out) {
  auto bytes = engine::ReadFile(path);
  if (bytes) out = std::move(*bytes);
  return bytes.ok();
}

}  // namespace

fs::path CatalogueChecker::PlatformFolderOf(const fs::path& folder) {
  const std::string manifest(engine::BundleManifest::PlatformFolder);
  std::error_code ec;
  // The error-code form makes a missing folder count as "not a file" instead of throwing. The
  // folder itself is tried first, then the sub-folder named like the manifest.
  if (fs::is_regular_file(folder / manifest, ec)) return folder;
  if (fs::is_regular_file(folder / manifest / manifest, ec)) return folder / manifest;
  return {};
}

CatalogueChecker::Report CatalogueChecker::Check(const fs::path& folder) {
  Report report;
  const std::string manifestName(engine::BundleManifest::PlatformFolder);
  fs::path platform = PlatformFolderOf(folder);
  if (platform.empty()) {
    report.problems.push_back("no manifest bundle \"" + manifestName + "\" in " + folder.string() + " or " +
                              (folder / manifestName).string());
    return report;
  }
  std::vector<uint8_t> bytes;
  engine::BundleManifest manifest;
  if (!ReadBytes(platform / manifestName, bytes)) {
    report.problems.push_back("cannot read " + (platform / manifestName).string());
    return report;
  }
  if (auto read = engine::BundleManifest::ReadBundleBytes(std::move(bytes)); read) {
    manifest = std::move(*read);
  } else {
    report.problems.push_back(read.error());
    return report;
  }
  report.bundles = manifest.bundles.size();

  for (const auto& listed : manifest.bundles) {
    const std::string where = "bundle \"" + listed.name + "\": ";
    fs::path path = platform / listed.name;
    // bytes was moved from in the round before; a successful read gives it new content.
    if (!ReadBytes(path, bytes)) {
      report.problems.push_back(where + "file missing: " + path.string());
      continue;
    }
    // A wrong size or hash does not end the round, so one run reports everything that is wrong
    // with a bundle.
    if (bytes.size() != listed.size)
      report.problems.push_back(where + "size " + std::to_string(bytes.size()) + ", the manifest says " +
                                std::to_string(listed.size));
    // The hash covers the bytes as stored, encrypted or not, and has to be taken before they are
    // moved into the loader.
    std::string hash = engine::BundleManifest::HashOf(bytes);
    if (hash != listed.hash)
      report.problems.push_back(where + "hash " + hash + " does not match the manifest's " + listed.hash);
    std::shared_ptr<const engine::AssetBundle> bundle;
    if (AssetCryptoUtility::ShouldBeEncrypted(listed.name)) {
      // A protected bundle that passes as a plain bundle file was stored without encryption.
      if (AssetCryptoUtility::ValidateBundleFile(bytes)) report.problems.push_back(where + "protected but stored plain");
      engine::Debug::Capture quiet;  // the reason is reported below, once
      auto loaded = AssetBundleCryptoDownloadFromWebOperation::LoadDownloaded(listed.name, std::move(bytes));
      if (loaded)
        bundle = *loaded;
      else
        report.problems.push_back(where + loaded.error());
    } else {
      auto opened = engine::AssetBundle::Open(listed.name, std::move(bytes));
      if (opened)
        bundle = *opened;
      else
        report.problems.push_back(where + opened.error());
    }
    // Still null when opening failed, and the reason is then already in the report.
    if (bundle)
      engine::Debug::Log("check: " + listed.name + ": " + Entries(bundle->entries().size()) + ", " +
                         std::to_string(listed.size) + " bytes");
  }
  for (const std::string& problem : manifest.Problems()) report.problems.push_back(problem);

  // The manifest bundle is not checked as a listed bundle, so its name is added by hand; otherwise
  // it could be reported as a stray file.
  std::set<std::string> known = {manifestName};
  for (const auto& listed : manifest.bundles) known.insert(listed.name);
  std::error_code ec;
  for (fs::recursive_directory_iterator it(platform, ec), end; it != end; it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file()) continue;
    // The path relative to the folder, with forward slashes on every platform, so a file in a
    // sub-folder compares as "sub/name".
    std::string name = it->path().lexically_relative(platform).generic_string();
    if (!known.count(name)) report.warnings.push_back("file not in the manifest: " + it->path().string());
  }
  return report;
}

}  // namespace avs
