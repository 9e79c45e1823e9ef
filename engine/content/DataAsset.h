#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/TypeInfo.h"

namespace engine {

// A data asset: a JSON entry of a bundle (presets, colour books, catalogues). Its optional "type"
// names a record type registered in DataAssetRegistry; such entries are read into that subclass
// through the reflection. Entries without a registered type stay plain JSON data. `json` always
// holds the entry as read.
//
// A typed data asset derives from DataAsset, declares its fields with ENGINE_RECORD/TypeBuilder and
// overrides recordType():
//   struct ColorProxyBook : DataAsset {
//     ENGINE_RECORD(ColorProxyBook)
//     const TypeInfo* recordType() const override { return &StaticType(); }
//     std::string primaryPropertyName;
//   };
class DataAsset : public Asset {
 public:
  const char* kind() const override { return "DataAsset"; }
  // The record type of a registered subclass; null for plain JSON data.
  virtual const TypeInfo* recordType() const { return nullptr; }

  std::string typeName;
  nlohmann::json json;
};

}  // namespace engine
