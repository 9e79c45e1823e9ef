#pragma once
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/content/AssetLookup.h"
#include "engine/content/DataAsset.h"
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
  // the settings on the engine thread); Read of its result does the rest, with the same result and
  // error text as a read of the text.
  static Result<nlohmann::json> Parse(std::string_view text, const json::Limits& limits);
  static Result<std::shared_ptr<DataAsset>> Read(Result<nlohmann::json> parsed, std::string name,
                                                 const AssetLookup& lookup);
};

}  // namespace engine
