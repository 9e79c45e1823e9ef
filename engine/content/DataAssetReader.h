#pragma once
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/content/AssetLookup.h"
#include "engine/content/DataAsset.h"
#include "engine/content/DataAssetSource.h"
#include "engine/core/Result.h"
#include "engine/json/JsonParse.h"

namespace engine {

// Reads a data asset entry: a JSON object. {"type": "<registered type>", "fields": {...}} is read
// into that type; any other object (an unregistered or absent type) stays plain JSON data.
// Asset fields of a typed record are references in the template form ({"data": "name"},
// {"shader": "name"}, ...; see TemplateReader), resolved through `lookup`. Outside input: text that
// is not a JSON object within the size and depth limits, a field of the wrong type or an unresolved
// reference fails with a message naming the entry and the field.
class DataAssetReader {
 public:
  static Result<std::shared_ptr<DataAsset>> Read(std::string_view text, std::string name, const AssetLookup& lookup);

  // Read in two steps, the first on any thread: Parse is the JSON parse within `limits` (taken from
  // the settings on the engine thread) and the read of a typed record but for its references to
  // other assets; Build resolves those on the engine thread (once per source: it takes the asset
  // over), with the same result and error text as Read. The record types are registered before
  // entries are parsed.
  static std::shared_ptr<DataAssetSource> Parse(std::string_view text, std::string name, const json::Limits& limits);
  static Result<std::shared_ptr<DataAsset>> Build(DataAssetSource& source, const AssetLookup& lookup);
};

}  // namespace engine
