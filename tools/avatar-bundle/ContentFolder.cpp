/*
 * Reads bundle sources from disk: List finds the bundle folders under a root, and Read turns one
 * of them into a name, a dependency list and a set of named byte entries. Both skip dot names and
 * refuse symbolic links whose target lies outside the folder being read. Results are put in a
 * fixed order or keyed by name, since the file system promises no order of its own. A fault ends
 * the call with a message naming the path or bundle, and no partial result is returned.
 */
#include "tools/avatar-bundle/ContentFolder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/bundles/BundleFormat.h"
#include "engine/bundles/BundleName.h"
#include "engine/core/ReadFile.h"
#include "engine/core/Result.h"
#include "engine/json/JsonParse.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/text/Text.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

using engine::Fail;

// `out` is replaced only on success. The reader's own error text is dropped here, and the callers
// report the path instead.
bool ReadBytes(const fs::path& path, std::vector<uint8_t>& out) {
  auto bytes = engine::ReadFile(path);
  if (bytes) out = std::move(*bytes);
  return bytes.ok();
}

// Looks at the last path component alone, so a file such as ".git/config" does not count as hidden
// by itself; Read has to stop at the ".git" folder.
bool Hidden(const fs::path& path) { return path.filename().string().starts_with("."); }

// A symbolic link is packed only when what it names stays inside `root`: content never reaches
// past the folder it is packed from.
bool LinkStaysInside(const fs::path& link, const fs::path& root) {
  // Both paths are resolved to their real locations before they are compared, so "..", nested
  // links and a root that is itself a link do not distort the answer. A link whose target does not
  // exist cannot be resolved and counts as leaving.
  std::error_code ec;
  const fs::path target = fs::canonical(link, ec);
  if (ec) return false;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return false;
  // The first component decides. With base "/c", a target "/c/b/x" gives "b/x" and stays inside,
  // while "/c2/x" gives "../c2/x" and is refused, although "/c2" begins with the same characters
  // as "/c".
  const fs::path relative = target.lexically_relative(base);
  return !relative.empty() && *relative.begin() != "..";
}

// Adds the description's dependencies to `out`. A missing "dependencies" key means none; malformed
// JSON, another key or a bad name makes the whole bundle fail.
engine::Result<void> ReadDescription(const fs::path& path, BundleSource& out) {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(path, bytes)) return Fail("cannot read " + path.string());
  auto parsed = engine::json::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!parsed) return Fail(path.string() + ": " + parsed.error());
  const nlohmann::json& j = *parsed;
  if (!j.is_object()) return Fail(path.string() + ": not a JSON object");
  // Unknown keys are refused so that a misspelt "dependencies" is reported instead of silently
  // giving a bundle without any.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "dependencies") return Fail(path.string() + ": unknown key \"" + it.key() + "\"");
  if (auto deps = j.find("dependencies"); deps != j.end()) {
    if (!deps->is_array()) return Fail(path.string() + ": \"dependencies\" is not a list");
    for (const auto& d : *deps) {
      // The type test must come first: get_ref throws on a value that is not a string, and the
      // message below repeats the test for the same reason.
      if (!d.is_string() || !engine::BundleName::IsValid(d.get_ref<const std::string&>()))
        return Fail(path.string() + ": invalid dependency name " +
                    (d.is_string() ? engine::LogText::Quoted(d.get_ref<const std::string&>()) : "(not a text)"));
      out.dependencies.push_back(d.get<std::string>());
    }
  }
  // std::unique removes only neighbouring duplicates, so the sort is needed before it. ["shaders",
  // "common", "common"] becomes "common", "shaders", and the order in which the description lists
  // names does not affect the result.
  std::sort(out.dependencies.begin(), out.dependencies.end());
  out.dependencies.erase(std::unique(out.dependencies.begin(), out.dependencies.end()), out.dependencies.end());
  return {};
}

}  // namespace

engine::Result<std::vector<fs::path>> ContentFolder::List(const fs::path& root) {
  std::vector<fs::path> bundles;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return Fail("not a folder: " + root.string());
  // If the folder cannot be opened, the iterator starts at its end and the loop body never runs;
  // the test of `ec` after the loop then tells that case apart from an empty folder.
  for (const auto& item : fs::directory_iterator(root, ec)) {
    // Hidden names are passed over before the link and name checks, so a dot folder or dot link
    // never makes the listing fail.
    if (Hidden(item.path())) continue;
    if (item.is_symlink() && !LinkStaysInside(item.path(), root))
      return Fail("symbolic link leaves the content folder: " + item.path().string());
    // is_directory follows links, so a link to a folder elsewhere inside the root is listed as a
    // bundle under the link's own name.
    if (!item.is_directory()) {
      engine::Debug::LogWarning("avatar-bundle: ignoring " + item.path().string() + " (not a bundle folder)");
      continue;
    }
    std::string name = item.path().filename().string();
    if (!engine::BundleName::IsValid(name) || name.find('/') != std::string::npos)
      return Fail("folder name is not a valid bundle name (lower-case letters, digits, \"_\", \"-\", \".\"): " +
                  item.path().string());
    bundles.push_back(item.path());
  }
  if (ec) return Fail("cannot read " + root.string());
  // Directory order is unspecified and can differ between machines; sorting gives callers the same
  // sequence each time.
  std::sort(bundles.begin(), bundles.end());
  return bundles;
}

// The bundle takes its name from the last path component, so `folder` must come without a trailing
// separator: "content/hat" gives "hat", but "content/hat/" gives an empty name.
engine::Result<BundleSource> ContentFolder::Read(const fs::path& folder) {
  BundleSource out;
  out.name = folder.filename().string();
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) return Fail("cannot read " + folder.string());
  for (; it != end; it.increment(ec)) {
    if (ec) return Fail("cannot read " + folder.string());
    const fs::path& path = it->path();
    if (Hidden(path)) {
      // Skipping the folder item alone would still visit what lies below it, where names such as
      // "config" in ".git" have no dot. This keeps the walk from entering.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink() && !LinkStaysInside(path, folder))
      return Fail("symbolic link leaves the bundle folder: " + path.string());
    // Folders are dropped here while the walk still goes into them. A link to a folder is dropped
    // too, and the iterator does not follow it by default, so it contributes no entries.
    if (!it->is_regular_file()) continue;
    fs::path relative = path.lexically_relative(folder);
    // The whole relative path is compared, so only the top-level file is the description;
    // "sub/bundle.json" is packed as an ordinary entry.
    if (relative == DescriptionFile) {
      if (auto described = ReadDescription(path, out); !described) return engine::Fail(described.error());
      continue;
    }
    // generic_string gives "/" separators on each platform, and lower-casing makes lookup names
    // uniform: "Textures/Hat.PNG" becomes "textures/hat.png".
    std::string name = engine::text::ToLower(relative.generic_string());
    if (!engine::BundleFormat::IsValidEntryName(name)) return Fail("invalid entry name: " + path.string());
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes)) return Fail("cannot read " + path.string());
    // emplace keeps the first value and reports a repeat, so "Hat.png" and "hat.png" in one folder
    // fail instead of one hiding the other.
    if (!out.entries.emplace(name, std::move(bytes)).second)
      return Fail("two files make the entry \"" + name + "\" in " + folder.string() + " (names ignore case)");
  }
  // Done after the walk because the description may turn up at any point in it, before or after
  // the entries.
  for (const std::string& d : out.dependencies)
    if (d == out.name) return Fail("bundle \"" + out.name + "\" depends on itself");
  return out;
}

}  // namespace avs
