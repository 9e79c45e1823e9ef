/*
 * Turns bundles held in memory into files of a platform folder and gathers a manifest describing
 * them. Each Add checks the name, packs the entries, encrypts the packed bytes when the name calls
 * for it, writes the file and then records its hash, size and dependencies in the shared
 * manifest_. Finish comes after the last Add: it checks the gathered manifest as a whole and
 * writes it as one more bundle beside the others. Failures come back as results, with the bundle's
 * name put before packing and encryption errors.
 */
#include "tools/avatar-bundle/CatalogueWriter.h"

#include <fstream>

#include "assets/AssetCryptoUtility.h"
#include "engine/bundles/BundleName.h"
#include "engine/bundles/BundleWriter.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Result.h"
#include "engine/log/Debug.h"
#include "engine/text/Text.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

// Picks the noun for the log line: 1 gives "1 entry", while 0 and 2 give "0 entries" and "2
// entries".
std::string Entries(size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

using engine::Fail;

// Creates the missing parent folders first, so a bundle name or destination that needs new folders
// can be written. The folder step's error code is not looked at; the result the caller sees is
// that of the write itself.
engine::Result<void> WriteAtomically(const fs::path& path, std::span<const uint8_t> bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return engine::AtomicFile::Write(path, bytes);
}

}  // namespace

// Appends the manifest's own name to the destination, so the folder and the manifest bundle inside
// it share one name: destination "out" gives "out/Android", and Finish writes
// "out/Android/Android".
CatalogueWriter::CatalogueWriter(fs::path destination)
    : folder_(std::move(destination) / std::string(engine::BundleManifest::PlatformFolder)) {}

// The name checks come before any packing or writing, so a refused name leaves both the folder and
// manifest_ as they were.
engine::Result<void> CatalogueWriter::Add(const BundleSource& bundle) {
  if (!engine::BundleName::IsValid(bundle.name)) return Fail("invalid bundle name \"" + bundle.name + "\"");
  // Case is ignored because "android" and "Android" are one file on a file system that ignores
  // case, where the bundle and the manifest would overwrite each other.
  if (engine::text::EqualsIgnoreCase(bundle.name, engine::BundleManifest::PlatformFolder))
    return Fail("a bundle cannot take the manifest's name \"" + bundle.name + "\"");
  // manifest_ doubles as the record of what has been added. Without this check a second bundle of
  // the same name would replace the file of the first.
  if (manifest_.Find(bundle.name)) return Fail("bundle \"" + bundle.name + "\" is added twice");
  engine::BundleWriter writer;
  for (const auto& [name, bytes] : bundle.entries)
    if (auto added = writer.Add(name, bytes); !added) return Fail(bundle.name + ": " + added.error());
  std::vector<uint8_t> file = writer.Write();
  const bool protect = AssetCryptoUtility::ShouldBeEncrypted(bundle.name);
  // Encryption works on the whole packed file, not on single entries, and its output replaces
  // `file`. Everything below therefore deals with the bytes as stored.
  if (protect) {
    auto encrypted = AssetCryptoUtility::Encrypt(file, AssetCryptoUtility::BundlePasswordKey());
    if (!encrypted.ok()) return Fail(bundle.name + ": " + encrypted.error());
    file = std::move(encrypted->bytes);
  }
  // The manifest entry is set only after the write succeeds, so a failed write never leaves an
  // entry for a bundle that did not reach the folder.
  if (auto written = WriteAtomically(folder_ / bundle.name, file); !written) return written;
  // Hash and size are taken after encryption, because they describe the file on disk. Taking them
  // from the plain bytes would make a protected bundle's entry disagree with its file.
  manifest_.Set({bundle.name, engine::BundleManifest::HashOf(file), file.size(), bundle.dependencies});
  engine::Debug::Log("avatar-bundle: " + bundle.name + ": " + Entries(bundle.entries.size()) + ", " +
                     std::to_string(bundle.ContentSize()) + " bytes of content, " + std::to_string(file.size()) +
                     " bytes" + (protect ? " encrypted" : ""));
  return {};
}

// Dependencies are judged here and not in Add, so bundles may be added in any order: "hat" may
// name "common" before "common" is added. On failure the bundle files already written stay in the
// folder, and the error carries just the first problem found.
engine::Result<void> CatalogueWriter::Finish() {
  std::vector<std::string> problems = manifest_.Problems();
  if (!problems.empty()) return Fail("catalogue: " + problems.front());
  std::vector<uint8_t> file = manifest_.WriteBundle();
  if (auto written = WriteAtomically(folder_ / std::string(engine::BundleManifest::PlatformFolder), file); !written)
    return written;
  // The logged total covers the manifest bundle as well as the recorded sizes: a 500-byte manifest
  // with bundles of 2000 and 3000 bytes gives 5500.
  uint64_t total = file.size();
  for (const auto& b : manifest_.bundles) total += b.size;
  engine::Debug::Log("avatar-bundle: manifest " + std::string(engine::BundleManifest::PlatformFolder) + ": " +
                     std::to_string(manifest_.bundles.size()) + " bundles, " + std::to_string(total) +
                     " bytes in " + folder_.string());
  return {};
}

}  // namespace avs
