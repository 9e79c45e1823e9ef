/*
 * Runs the three commands of the bundle tool and turns their outcome into an exit status. Main
 * reads the optional settings first, then checks the number of operands and hands over to one
 * command. Packing reads each content folder, adds it to a writer, and then has the result read
 * back by the same checker that the check command uses. Errors pass through two small helpers that
 * log and return the status, so a command can stop with a single return.
 */
#include "tools/avatar-bundle/BundleTool.h"

#include <fstream>
#include <iterator>
#include <ostream>

#include "assets/AssetBundleCryptoDownloadFromWebOperation.h"
#include "assets/AssetCryptoUtility.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/core/ReadFile.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "tools/avatar-bundle/CatalogueChecker.h"
#include "tools/avatar-bundle/CatalogueWriter.h"
#include "tools/avatar-bundle/ContentFolder.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

std::string Entries(size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }
using engine::Debug;

constexpr const char* kUsage =
    "usage: avatar-bundle [--settings FILE] pack SRC DEST | list BUNDLE | check DIR\n"
    "  pack SRC DEST   pack the content folder SRC (one sub-folder per bundle) into DEST/Android/\n"
    "  list BUNDLE     print the entries of a bundle file with their sizes\n"
    "  check DIR       check a catalogue folder (DIR or DIR/Android holding the manifest bundle)";

int Usage(const std::string& problem) {
  Debug::LogError("avatar-bundle: " + problem + "\n" + kUsage);
  return 2;
}

int Failed(const std::string& problem) {
  Debug::LogError("avatar-bundle: " + problem);
  return 1;
}

}  // namespace

int BundleTool::Pack(const fs::path& source, const fs::path& destination) {
  auto folders = ContentFolder::List(source);
  if (!folders) return Failed(folders.error());
  // An empty source counts as a failure, so no catalogue without bundles is written.
  if (folders->empty()) return Failed("no bundle folders in " + source.string());
  CatalogueWriter writer(destination);
  for (const fs::path& folder : *folders) {
    auto bundle = ContentFolder::Read(folder);
    // The first folder that cannot be read or added ends the run before Finish is called.
    if (!bundle) return Failed(bundle.error());
    if (auto added = writer.Add(*bundle); !added) return Failed(added.error());
  }
  if (auto finished = writer.Finish(); !finished) return Failed(finished.error());
  // Checks the files as they now lie on disk, not the data in memory. Warnings are logged but
  // leave the status at 0.
  CatalogueChecker::Report report = CatalogueChecker::Check(writer.folder());
  for (const std::string& w : report.warnings) Debug::LogWarning("avatar-bundle: " + w);
  for (const std::string& p : report.problems) Debug::LogError("avatar-bundle: " + p);
  return report.ok() ? 0 : Failed("the written catalogue does not check");
}

int BundleTool::List(const fs::path& path, std::ostream& out) {
  auto read = engine::ReadFile(path);
  if (!read) return Failed(read.error());
  std::vector<uint8_t> bytes = std::move(*read);
  // Both the size and the encryption test need the bytes as stored, so they come before the move
  // into LoadDownloaded.
  const size_t fileSize = bytes.size();
  const bool encrypted = !AssetCryptoUtility::ValidateBundleFile(bytes);
  // The bundle is loaded under its bare file name; the folders in the path are dropped.
  std::string name = path.filename().string();
  auto loaded = AssetBundleCryptoDownloadFromWebOperation::LoadDownloaded(name, std::move(bytes));
  if (!loaded) return Failed(loaded.error());
  const auto& bundle = *loaded;
  uint64_t total = 0;
  for (const auto& entry : bundle->entries()) {
    // Only the listing goes to out; the summary goes to the log, so the output can be piped on as
    // plain name and size columns.
    out << entry.name << '\t' << entry.size << '\n';
    total += entry.size;
  }
  Debug::Log("avatar-bundle: " + name + ": " + Entries(bundle->entries().size()) + ", " + std::to_string(total) +
             " bytes of content, " + std::to_string(fileSize) + " bytes" + (encrypted ? " encrypted" : ""));
  return 0;
}

int BundleTool::Check(const fs::path& folder) {
  CatalogueChecker::Report report = CatalogueChecker::Check(folder);
  for (const std::string& w : report.warnings) Debug::LogWarning("check: " + w);
  for (const std::string& p : report.problems) Debug::LogError("check: " + p);
  if (!report.ok())
    return Failed("check failed: " + std::to_string(report.problems.size()) + " problem(s) in " + folder.string());
  Debug::Log("check: " + std::to_string(report.bundles) + " bundles OK in " + folder.string());
  return 0;
}

int BundleTool::Main(const std::vector<std::string>& args, std::ostream& out) {
  size_t i = 0;
  if (i < args.size() && args[i] == "--settings") {
    if (i + 1 >= args.size()) return Usage("--settings needs a file");
    // Loaded into the current settings before a command runs, so that the command already works
    // with them.
    if (auto loaded = engine::Settings::Load(args[i + 1], engine::Settings::Current()); !loaded)
      return Failed(loaded.error());
    i += 2;
  }
  if (i >= args.size()) return Usage("no command");
  const std::string& command = args[i];
  // Cannot wrap, because i is below the size here. For "--settings f pack a b", i is 2 and 5 - 2 -
  // 1 leaves 2 operands.
  const size_t operands = args.size() - i - 1;
  if (command == "pack") return operands == 2 ? Pack(args[i + 1], args[i + 2]) : Usage("pack needs SRC and DEST");
  if (command == "list") return operands == 1 ? List(args[i + 1], out) : Usage("list needs BUNDLE");
  if (command == "check") return operands == 1 ? Check(args[i + 1]) : Usage("check needs DIR");
  return Usage("unknown command \"" + command + "\"");
}

}  // namespace avs
