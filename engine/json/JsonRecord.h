#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/TypeInfo.h"
#include "engine/json/JsonParse.h"

// Plain records to and from JSON through the reflection: keys are the field names; missing keys
// keep the value a new record has; unknown keys are ignored; a missing nested record stays
// default-built; a value of the wrong type is an error naming the field.
namespace engine::json {

// Resolves references when reading (model templates: node indexes and asset names).
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // Null with `error` set when the value names no object.
  virtual Object* ResolveObject(const nlohmann::json& value, std::string& error) const = 0;
  virtual std::shared_ptr<Asset> ResolveAsset(const nlohmann::json& value, std::string& error) const = 0;
};

// Writes references (model templates).
class RefWriter {
 public:
  virtual ~RefWriter() = default;
  virtual nlohmann::json WriteObject(const Object* target) const = 0;
  virtual nlohmann::json WriteAsset(const Asset* asset) const = 0;
};

// Parse (JsonParse.h) within the settings' limits, for callers on the error-text convention.
std::optional<nlohmann::json> Parse(std::string_view text, std::string* error);

// Reads `value` (a JSON object) into `object`. Without a resolver, reference fields are skipped.
bool Read(const TypeInfo& type, void* object, const nlohmann::json& value, std::string* error,
          const RefResolver* resolver = nullptr);
nlohmann::json Write(const TypeInfo& type, const void* object, const RefWriter* writer = nullptr);

// Text that is not a JSON object is an error.
template <class T>
bool FromText(std::string_view text, T& out, std::string* error) {
  auto value = Parse(text, error);
  if (!value) return false;
  if (!value->is_object()) {
    if (error) *error = "JSON text is not an object";
    return false;
  }
  T record{};
  if (!Read(T::StaticType(), &record, *value, error)) return false;
  out = std::move(record);
  return true;
}

template <class T>
std::string ToText(const T& record) {
  return Write(T::StaticType(), &record).dump();
}

}  // namespace engine::json
