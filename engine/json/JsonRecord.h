#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"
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
  // Fails when the value names no object (or asset).
  virtual Result<Object*> ResolveObject(const nlohmann::json& value) const = 0;
  virtual Result<std::shared_ptr<Asset>> ResolveAsset(const nlohmann::json& value) const = 0;
  // True for an asset reference that a read given a list of deferred references leaves for
  // SetDeferred (references only the engine thread can resolve, when the rest of the read runs on
  // a worker). ResolveAsset is not asked for those.
  virtual bool DefersAsset(const nlohmann::json&) const { return false; }
};

// An asset field a read left for SetDeferred: where it is, the reference as written and the field's
// path for the error text.
struct DeferredAsset {
  const FieldType* type = nullptr;
  void* field = nullptr;
  nlohmann::json value;
  std::string path;
};

// Writes references (model templates).
class RefWriter {
 public:
  virtual ~RefWriter() = default;
  virtual nlohmann::json WriteObject(const Object* target) const = 0;
  virtual nlohmann::json WriteAsset(const Asset* asset) const = 0;
};

// Reads `value` (a JSON object) into `object`. Without a resolver, reference fields are skipped.
// On failure the fields read before the faulty one keep their new values. With `deferred`, the
// asset references the resolver defers are appended there, in reading order, and left unset; the
// read goes on past them, so its error (if any) comes after them in that order.
Result<void> Read(const TypeInfo& type, void* object, const nlohmann::json& value,
                  const RefResolver* resolver = nullptr, std::vector<DeferredAsset>* deferred = nullptr);
// Resolves and sets deferred references in order, while their objects live. The first that fails
// gives the error that a read resolving it in place gives.
Result<void> SetDeferred(const std::vector<DeferredAsset>& deferred, const RefResolver& resolver);
nlohmann::json Write(const TypeInfo& type, const void* object, const RefWriter* writer = nullptr);

// Text that is not a JSON object is an error.
template <class T>
Result<T> FromText(std::string_view text) {
  auto value = Parse(text);
  if (!value) return Fail(value.error());
  if (!value->is_object()) return Fail("JSON text is not an object");
  T record{};
  if (auto read = Read(T::StaticType(), &record, *value); !read) return Fail(read.error());
  return record;
}

template <class T>
std::string ToText(const T& record) {
  return Write(T::StaticType(), &record).dump();
}

}  // namespace engine::json
