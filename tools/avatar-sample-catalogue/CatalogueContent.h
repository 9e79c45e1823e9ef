#pragma once
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Result.h"
#include "tools/avatar-bundle/BundleSource.h"

namespace avs {

// Collects the catalogue's bundles while the content is made: model templates (written with the
// template writer), JSON data assets and aliases (a second entry name for the same bytes). The first
// failure is kept and every later call does nothing; `Take()` reports it.
class CatalogueContent {
 public:
  // The bundle of that name, created on first use.
  BundleSource& Bundle(const std::string& name);
  void Depends(const std::string& bundle, const std::string& dependency);

  void AddTemplate(const std::string& bundle, const std::string& entry, const engine::GameObject& root);
  void AddData(const std::string& bundle, const std::string& entry, const nlohmann::json& data);
  // `entry` holds the same bytes as `existing` (an entry added before).
  void AddAlias(const std::string& bundle, const std::string& entry, const std::string& existing);

  // The bundles, sorted by name, or the first failure.
  engine::Result<std::vector<BundleSource>> Take();

 private:
  bool ok() const { return error_.empty(); }
  void Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
  }

  std::map<std::string, BundleSource> bundles_;
  std::string error_;
};

}  // namespace avs
