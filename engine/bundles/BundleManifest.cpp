/*
 * Holds the catalogue as a name-sorted list and turns it into JSON, into a bundle holding that
 * JSON, and back. Reading goes from ReadBundleBytes through Read to FromJson, which refuses the
 * whole manifest at the first bad item and sorts the list at the end. Lookups are binary searches,
 * so code that fills `bundles` directly must keep it sorted by name with no duplicates. Load order
 * and cycle detection share one depth-first walk, which GetAllDependencies runs for a single
 * bundle and Problems runs across the whole list.
 */
#include "engine/bundles/BundleManifest.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleName.h"
#include "engine/bundles/BundleWriter.h"
#include "engine/core/Result.h"
#include "engine/core/Settings.h"
#include "engine/crypto/Digest.h"
#include "engine/json/JsonParse.h"

namespace engine {
namespace {

using Json = nlohmann::json;

Failure Refuse(const std::string& text) { return Fail("manifest: " + text); }

// Upper-case digits are refused, which leaves one spelling per hash, the one HashOf gives.
bool IsHash(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

using State = std::unordered_map<std::string_view, int>;

// Depth-first walk for load order from `root`, without recursion so that a chain of any length only
// grows the heap: `state` 1 = on the current path, 2 = done. Fails once `order` would hold more
// than `most` bundles; its message does not name the manifest.
Result<void> Visit(const BundleManifest& manifest, const BundleManifest::Bundle& root, State& state,
                   std::vector<std::string>& order, size_t most) {
  struct Step {
    const BundleManifest::Bundle* bundle;
    size_t next;  // the dependency to look at next
  };
  // An unseen name reads as 0. The keys are views of the manifest's own names, so the manifest
  // must not change while a `state` is in use.
  if (state[root.name] == 2) return {};
  state[root.name] = 1;
  // If a needs b and c, and b needs c, the path grows a, b, c; c finishes first, then b, then a
  // skips the finished c, giving the order c, b, a.
  std::vector<Step> path{{&root, 0}};
  while (!path.empty()) {
    Step& top = path.back();
    const BundleManifest::Bundle& bundle = *top.bundle;
    if (top.next == bundle.dependencies.size()) {
      state[bundle.name] = 2;
      // The root counts towards `most`, hence the "- 1" in the text.
      if (order.size() == most)
        return Fail("bundle \"" + root.name + "\" needs more than " + std::to_string(most - 1) + " bundles");
      order.push_back(bundle.name);
      path.pop_back();
      continue;
    }
    // Advanced before descending, so that the walk resumes at the following dependency when this
    // step is on top again.
    const std::string& name = bundle.dependencies[top.next++];
    const BundleManifest::Bundle* dependency = manifest.Find(name);
    if (!dependency) return Fail("bundle \"" + bundle.name + "\" depends on \"" + name + "\", which is not listed");
    int& s = state[dependency->name];
    if (s == 2) continue;
    // A dependency still on the path needs, directly or through others, the bundle being looked
    // at.
    if (s == 1) return Fail("dependency cycle through \"" + name + "\"");
    s = 1;
    // May move the steps in memory, so `top` must not be used after this.
    path.push_back({dependency, 0});
  }
  return {};
}

}  // namespace

std::string BundleManifest::HashOf(std::span<const uint8_t> bytes) { return Digest::ToHex(Digest::Sha256(bytes)); }

// The pointer leads into `bundles` and is null for an unlisted name; adding or removing bundles
// can invalidate it.
const BundleManifest::Bundle* BundleManifest::Find(std::string_view name) const {
  auto it = std::lower_bound(bundles.begin(), bundles.end(), name,
                             [](const Bundle& b, std::string_view n) { return b.name < n; });
  return it != bundles.end() && it->name == name ? &*it : nullptr;
}

void BundleManifest::Set(Bundle bundle) {
  auto it = std::lower_bound(bundles.begin(), bundles.end(), bundle.name,
                             [](const Bundle& b, const std::string& n) { return b.name < n; });
  if (it != bundles.end() && it->name == bundle.name)
    *it = std::move(bundle);
  else
    bundles.insert(it, std::move(bundle));
}

Result<std::vector<std::string>> BundleManifest::GetAllDependencies(std::string_view name) const {
  const Bundle* bundle = Find(name);
  if (!bundle) return Refuse("bundle \"" + std::string(name) + "\" is not listed");
  State state;
  std::vector<std::string> order;
  // A negative setting counts as 0. With a setting of 2, `most` is 3: a bundle needing three
  // others finds the order full when its own turn comes, and fails.
  const size_t most = size_t(std::max(0, Settings::Current().maxBundleDependencies)) + 1;  // and itself
  if (auto visited = Visit(*this, *bundle, state, order, most); !visited) return Refuse(visited.error());
  order.pop_back();  // the bundle itself comes last
  return order;
}

std::vector<std::string> BundleManifest::Problems() const {
  std::vector<std::string> problems;
  // A missing bundle is reported once for each bundle that depends on it.
  for (const Bundle& b : bundles)
    for (const std::string& d : b.dependencies)
      if (!Find(d)) problems.push_back("bundle \"" + b.name + "\" depends on \"" + d + "\", which is not listed");
  // The walk below would stop at the first missing name, so it runs only when every name is found.
  if (!problems.empty()) return problems;
  State state;
  std::vector<std::string> order;
  for (const Bundle& b : bundles) {
    // The shared `state` lets each walk skip bundles finished by earlier ones. The order holds
    // each bundle at most once, so the limit of the whole list is not exceeded.
    if (auto visited = Visit(*this, b, state, order, bundles.size()); !visited) {
      problems.push_back(visited.error());
      // A failed walk leaves its path marked 1, and further walks could take those marks for new
      // cycles. So one cycle at most is reported.
      break;
    }
  }
  return problems;
}

std::string BundleManifest::ToJson() const {
  Json list = Json::array();
  for (const Bundle& b : bundles) {
    Json dependencies = Json::array();
    for (const std::string& d : b.dependencies) dependencies.push_back(d);
    // The JSON library's default object type keeps keys sorted, so the order written here does not
    // affect the text.
    list.push_back({{"name", b.name}, {"hash", b.hash}, {"size", b.size}, {"dependencies", dependencies}});
  }
  Json root = {{"format", Format}, {"platform", platform}, {"bundles", list}};
  return root.dump(2) + "\n";
}

BundleManifest::Limits BundleManifest::Limits::FromSettings() {
  const Settings& settings = Settings::Current();
  return {json::Limits::FromSettings(), settings.maxManifestBundles, settings.maxBundleDependencies};
}

Result<BundleManifest> BundleManifest::FromJson(std::string_view text, const Limits& limits) {
  auto parsed = engine::json::Parse(text, limits.json);
  if (!parsed) return Refuse(parsed.error());
  const Json& root = *parsed;
  if (!root.is_object()) return Refuse("not a JSON object");
  auto format = root.find("format");
  // Compared as 64 bits: narrowed to 32, a format of 4294967297 would pass as 1.
  if (format == root.end() || !format->is_number_integer() || format->get<int64_t>() != Format)
    return Refuse("missing or unsupported \"format\" (expected " + std::to_string(Format) + ")");
  BundleManifest manifest;
  if (auto platform = root.find("platform"); platform != root.end()) {
    if (!platform->is_string()) return Refuse("\"platform\" is not a text");
    manifest.platform = platform->get<std::string>();
  }
  auto list = root.find("bundles");
  if (list == root.end() || !list->is_array()) return Refuse("\"bundles\" is missing or not a list");
  // Without the clamp, a negative limit would convert to a huge size and allow any count.
  if (list->size() > size_t(std::max(0, limits.maxBundles)))
    return Refuse("lists more than " + std::to_string(limits.maxBundles) + " bundles");
  std::set<std::string> seen;
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& item = (*list)[i];
    // Errors give the item's index until its name has been checked, then the name.
    std::string where = "bundle " + std::to_string(i);
    if (!item.is_object()) return Refuse(where + " is not an object");
    Bundle bundle;
    auto name = item.find("name");
    if (name == item.end() || !name->is_string() || !BundleName::IsValid(name->get_ref<const std::string&>()))
      return Refuse(where + " has a missing or invalid \"name\"");
    bundle.name = name->get<std::string>();
    where = "bundle \"" + bundle.name + "\"";
    // A separate set finds duplicates, since Find needs the sorting that happens only after the
    // loop.
    if (!seen.insert(bundle.name).second) return Refuse(where + " is listed twice");
    auto hash = item.find("hash");
    if (hash == item.end() || !hash->is_string() || !IsHash(hash->get_ref<const std::string&>()))
      return Refuse(where + " has a missing or invalid \"hash\" (64 lower-case hex digits)");
    bundle.hash = hash->get<std::string>();
    auto size = item.find("size");
    // Negative and fractional numbers are refused here, before the conversion to uint64_t.
    if (size == item.end() || !size->is_number_unsigned()) return Refuse(where + " has a missing or invalid \"size\"");
    bundle.size = size->get<uint64_t>();
    if (auto deps = item.find("dependencies"); deps != item.end()) {
      if (!deps->is_array()) return Refuse(where + " has \"dependencies\" that is not a list");
      if (deps->size() > size_t(std::max(0, limits.maxDependencies)))
        return Refuse(where + " has more than " + std::to_string(limits.maxDependencies) + " dependencies");
      std::set<std::string> unique;
      for (const Json& d : *deps) {
        if (!d.is_string() || !BundleName::IsValid(d.get_ref<const std::string&>()))
          return Refuse(where + " has an invalid dependency name");
        if (!unique.insert(d.get<std::string>()).second)
          return Refuse(where + " lists dependency \"" + d.get<std::string>() + "\" twice");
        // Only the one-bundle cycle is caught here; longer ones need the complete list and come
        // out in the walk.
        if (d.get<std::string>() == bundle.name) return Refuse(where + " depends on itself");
        bundle.dependencies.push_back(d.get<std::string>());
      }
    }
    manifest.bundles.push_back(std::move(bundle));
  }
  // The text may list bundles in any order, but Find and Set depend on this one.
  std::sort(manifest.bundles.begin(), manifest.bundles.end(),
            [](const Bundle& a, const Bundle& b) { return a.name < b.name; });
  return manifest;
}

std::vector<uint8_t> BundleManifest::WriteBundle() const {
  BundleWriter writer;
  (void)writer.Add(EntryName, ToJson());
  return writer.Write();
}

Result<BundleManifest> BundleManifest::Read(const AssetBundle& bundle, const Limits& limits) {
  auto text = bundle.ReadText(EntryName);
  if (!text) return Refuse("bundle \"" + bundle.name() + "\" has no entry \"" + std::string(EntryName) + "\"");
  return FromJson(*text, limits);
}

Result<BundleManifest> BundleManifest::ReadBundleBytes(std::vector<uint8_t> bytes, const Limits& limits) {
  auto bundle = AssetBundle::Open(std::string(PlatformFolder), std::move(bytes));
  // Passed on without the "manifest: " prefix, unlike the errors from Read.
  if (!bundle) return Fail(bundle.error());
  return Read(**bundle, limits);
}

}  // namespace engine
