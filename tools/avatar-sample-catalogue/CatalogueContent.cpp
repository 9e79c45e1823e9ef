/*
 * Turns a template or JSON value into bytes during its add call, so later changes to the source
 * object do not reach the bundle. Entry names are lower-cased both when stored and when looked up,
 * while bundle names are used as given. Adding an entry name twice replaces the earlier bytes.
 */
#include "tools/avatar-sample-catalogue/CatalogueContent.h"

#include <algorithm>

#include "engine/content/TemplateWriter.h"
#include "engine/text/Text.h"

namespace avs {

BundleSource& CatalogueContent::Bundle(const std::string& name) {
  auto& b = bundles_[name];
  b.name = name;
  return b;
}

void CatalogueContent::Depends(const std::string& bundle, const std::string& dependency) {
  auto& deps = Bundle(bundle).dependencies;
  if (std::find(deps.begin(), deps.end(), dependency) == deps.end()) deps.push_back(dependency);
}

void CatalogueContent::AddTemplate(const std::string& bundle, const std::string& entry, const engine::GameObject& root) {
  if (!ok()) return;
  auto bytes = engine::TemplateWriter::Write(root);
  if (!bytes) return Fail(bundle + "/" + entry + ": " + bytes.error());
  Bundle(bundle).entries[engine::text::ToLower(entry)] = std::move(*bytes);
}

void CatalogueContent::AddData(const std::string& bundle, const std::string& entry, const nlohmann::json& data) {
  if (!ok()) return;
  std::string text = data.dump(2) + "\n";
  Bundle(bundle).entries[engine::text::ToLower(entry)] = std::vector<uint8_t>(text.begin(), text.end());
}

void CatalogueContent::AddAlias(const std::string& bundle, const std::string& entry, const std::string& existing) {
  if (!ok()) return;
  auto& entries = Bundle(bundle).entries;
  auto it = entries.find(engine::text::ToLower(existing));
  if (it == entries.end()) return Fail(bundle + "/" + entry + ": alias of missing entry " + existing);
  // The copy is taken before the insertion, so it does not depend on the iterator staying valid.
  // Replacing the existing entry later leaves the alias as it was.
  std::vector<uint8_t> copy = it->second;
  entries[engine::text::ToLower(entry)] = std::move(copy);
}

engine::Result<std::vector<BundleSource>> CatalogueContent::Take() {
  if (!ok()) return engine::Fail(error_);
  std::vector<BundleSource> out;
  // Map order gives the sorting by name.
  for (auto& [name, b] : bundles_) out.push_back(std::move(b));
  bundles_.clear();
  return out;
}

}  // namespace avs
