/*
 * Runs two command-line checks, one over a built catalogue folder and one over a content folder,
 * and writes counts and findings to the caller's stream. The catalogue check goes in order through
 * the asset's commands, the bundle report, and then the names and files on disk against the
 * manifest. A finding does not end that run early; it only turns the final result false.
 */
#include "tools/avatar-checker/CheckerSelfTest.h"

#include <regex>
#include <set>

#include "checker/AvatarCheckerSerializer.h"
#include "checker/AvatarCheckerUtility.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/core/ReadFile.h"
#include "tools/avatar-bundle/CatalogueChecker.h"

namespace avs {

namespace fs = std::filesystem;

bool CheckerSelfTest::Catalogue(const fs::path& folder, std::ostream& out) {
  size_t findings = 0;
  const auto finding = [&](const std::string& text) {
    ++findings;
    out << "finding: " << text << "\n";
  };
  AvatarCheckerSerializer asset;
  if (auto loaded = asset.Load(AssetPath(folder)); !loaded) finding(loaded.error());
  const auto units = AvatarCheckerUtility::TestCommands(asset.GetCommands());
  for (const auto& m : units.messages) finding(m);
  out << AvatarCheckerUtility::Summary("Command", units) << "\n";

  const auto report = CatalogueChecker::Check(folder);
  for (const auto& p : report.problems) finding(p);
  size_t files = 0, named = 0;
  const fs::path platform = CatalogueChecker::PlatformFolderOf(folder);
  if (!platform.empty()) {
    const std::string manifestName(engine::BundleManifest::PlatformFolder);
    // Starts with the manifest's own name so that the manifest does not count as a stray file. If
    // it cannot be read or parsed, this stays the sole entry and the other files are each reported
    // as stray.
    std::set<std::string> listed = {manifestName};
    if (auto bytes = engine::ReadFile(platform / manifestName); bytes)
      if (auto manifest = engine::BundleManifest::ReadBundleBytes(std::move(*bytes)))
        for (const auto& b : manifest->bundles) listed.insert(b.name);
    // Part bundles carry the catalogue naming; the others (common, models, motions, effects) are free.
    static const std::regex partPrefix(R"(^(head|eye|mouth|nose|facepaint|brow|body|tops|bottoms|socks|shoes|hair|setup|accessory)_)");
    // Accepts tops_f_0001, tops_f_0001_02 and accessory_cap_c_0001; tops_x_0001 passes the prefix
    // test above but fails here, which makes it a finding.
    static const std::regex partName(
        R"(^((head|eye|mouth|nose|facepaint|brow|body|tops|bottoms|socks|shoes|hair|setup)_[fmc]_(\d{4}|res)(_\d{2})?|accessory_[a-z]+_c_\d{4})$)");
    for (const auto& name : listed)
      if (std::regex_search(name, partPrefix)) {
        ++named;
        if (!std::regex_match(name, partName)) finding("bundle \"" + name + "\" breaks the naming patterns");
      }
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(platform, ec)) {
      if (!e.is_regular_file(ec)) continue;
      ++files;
      // Forward slashes whatever the platform, so the path can be compared with the manifest's
      // names as text.
      const std::string relative = fs::relative(e.path(), platform, ec).generic_string();
      if (!listed.count(relative)) finding("stray file not in the manifest: " + relative);
    }
  }
  out << "Catalogue Test/ bundles: " << report.bundles << ", part bundle names: " << named << ", files: " << files
      << ", findings: " << findings << "\n";
  return findings == 0;
}

bool CheckerSelfTest::Content(const fs::path& root, std::ostream& out) {
  const auto r = AvatarCheckerUtility::TestDirectoriesAndFiles(root);
  for (const auto& m : r.messages) out << "finding: " << m << "\n";
  out << AvatarCheckerUtility::Summary("Directory", r) << "\n";
  // With nothing checked, r.ok() says nothing about the content, so a wrong root fails here
  // instead of resting on it.
  if (r.total == 0) {
    out << "finding: no content folder under " << (root / "Models").string() << "\n";
    return false;
  }
  return r.ok();
}

}  // namespace avs
