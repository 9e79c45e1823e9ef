/*
 * Copies plain records to and from JSON by walking their reflected fields. Read checks that the
 * value is an object and hands it to ReadFields, which looks up each field's name and passes what
 * it finds to ReadValue; that switches on the field's kind and recurses for nested records and
 * list elements. The first failure travels back up as a Result and ends the read. Asset references
 * that must wait are noted in a list, which SetDeferred later works through with the same SetAsset
 * step. Write goes the other way through WriteValue, in the shapes ReadValue takes.
 */
#include "engine/json/JsonRecord.h"

#include <cmath>

#include "engine/core/Settings.h"
#include "engine/json/JsonNumber.h"

namespace engine::json {
namespace {

// Where a value sits in the record being read ("list[2].offset"), for error texts alone: a chain
// of segments on the reader's stack, turned into text only when a read fails, so that a record of
// thousands of values costs no text per value.
struct Path {
  // Points at a Path in a calling frame, so a chain is good only while that read runs; a
  // DeferredAsset, which outlives it, holds the text instead.
  const Path* parent = nullptr;
  std::string_view field;  // a field's name
  size_t index = 0;        // a list element's index
  bool element = false;

  // Builds the text from the outermost segment inwards: for offset in element 2 of list, the
  // parents give "list", then "list[2]", and the last step "list[2].offset".
  std::string Text() const {
    if (!parent) return std::string(field);
    std::string text = parent->Text();
    if (element) return text + "[" + std::to_string(index) + "]";
    return text.empty() ? std::string(field) : text + "." + std::string(field);
  }
};

Failure Fail(const Path& path, const char* expected) {
  return engine::Fail("field \"" + path.Text() + "\": expected " + expected);
}

bool ReadFloat(const nlohmann::json& v, float& out) { return ToFloat(v, out); }

// The two overloads let SetAsset take a live Path or stored text, and build the text only once
// something has failed.
std::string PathText(const Path& path) { return path.Text(); }
const std::string& PathText(const std::string& path) { return path; }

// Resolves the asset reference `v` into an asset field; `path` is a Path or its text.
template <class P>
Result<void> SetAsset(const FieldType& type, void* field, const nlohmann::json& v, const P& path,
                      const RefResolver& resolver) {
  auto asset = resolver.ResolveAsset(v);
  if (!asset) return engine::Fail("field \"" + PathText(path) + "\": " + asset.error());
  if (!type.setAsset(field, *asset))
    return engine::Fail("field \"" + PathText(path) + "\": expected an asset of the field's kind");
  return {};
}

// What a read carries down to every value.
struct Reader {
  const RefResolver* resolver;
  std::vector<DeferredAsset>* deferred;
};

// Reads up to n named numbers into consecutive floats at out. A missing key leaves its float
// alone, so {"y": 5} over (1, 2, 3) gives (1, 5, 3); a bad number ends the read with the earlier
// floats already written.
bool ReadFloats(const nlohmann::json& v, const char* const* keys, int n, float* out) {
  if (!v.is_object()) return false;
  for (int i = 0; i < n; ++i) {
    auto it = v.find(keys[i]);
    if (it != v.end() && !ReadFloat(*it, out[i])) return false;
  }
  return true;
}

Result<void> ReadValue(const FieldType& type, void* field, const nlohmann::json& v, const Path& path,
                       const Reader& reader);

Result<void> ReadFields(const TypeInfo& info, void* object, const nlohmann::json& v, const Path* parent,
                        const Reader& reader) {
  Result<void> read;
  info.ForEachField([&](const FieldInfo& field) {
    // ForEachField goes on visiting after a failure, so the remaining fields are passed over here
    // and the first error is kept.
    if (!read) return;
    auto it = v.find(field.name);
    if (it == v.end()) return;
    read = ReadValue(*field.type, field.access(object), *it, Path{parent, field.name}, reader);
  });
  return read;
}

Result<void> ReadValue(const FieldType& type, void* field, const nlohmann::json& v, const Path& path,
                       const Reader& reader) {
  const RefResolver* resolver = reader.resolver;
  static const char* const xyzw[] = {"x", "y", "z", "w"};
  static const char* const rgba[] = {"r", "g", "b", "a"};
  switch (type.kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) return Fail(path, "true or false");
      *static_cast<bool*>(field) = v.get<bool>();
      return {};
    case FieldKind::Int: {
      long long value = 0;
      if (!ToInt(v, type.minInt, type.maxInt, value)) {
        const std::string range =
            "an integer from " + std::to_string(type.minInt) + " to " + std::to_string(type.maxInt);
        return Fail(path, range.c_str());
      }
      type.setInt(field, value);
      return {};
    }
    case FieldKind::Float:
      if (!ReadFloat(v, *static_cast<float*>(field))) return Fail(path, "a finite number that fits a float");
      return {};
    case FieldKind::Double:
      if (!v.is_number() || !std::isfinite(v.get<double>())) return Fail(path, "a finite number");
      *static_cast<double*>(field) = v.get<double>();
      return {};
    case FieldKind::String:
      if (!v.is_string()) return Fail(path, "a text");
      *static_cast<std::string*>(field) = v.get_ref<const std::string&>();
      return {};
    case FieldKind::Vec2:
      if (!ReadFloats(v, xyzw, 2, &static_cast<glm::vec2*>(field)->x)) return Fail(path, "{x, y}");
      return {};
    case FieldKind::Vec3:
      if (!ReadFloats(v, xyzw, 3, &static_cast<glm::vec3*>(field)->x)) return Fail(path, "{x, y, z}");
      return {};
    case FieldKind::Vec4:
      if (!ReadFloats(v, xyzw, 4, &static_cast<glm::vec4*>(field)->x)) return Fail(path, "{x, y, z, w}");
      return {};
    case FieldKind::Quat: {
      glm::quat& q = *static_cast<glm::quat*>(field);
      // Starts from the present value so that missing keys keep their component. The array is in
      // xyzw order while glm's constructor takes w first, hence f[3] in front below; the result is
      // not normalized.
      float f[4] = {q.x, q.y, q.z, q.w};
      if (!ReadFloats(v, xyzw, 4, f)) return Fail(path, "{x, y, z, w}");
      q = glm::quat(f[3], f[0], f[1], f[2]);
      return {};
    }
    case FieldKind::Color:
      if (!ReadFloats(v, rgba, 4, &static_cast<Color*>(field)->r)) return Fail(path, "{r, g, b, a}");
      return {};
    case FieldKind::ObjectRef: {
      // Tested before the value is looked at: without a resolver any value is accepted and the
      // field stays as it was.
      if (!resolver) return {};
      if (v.is_null()) {
        type.setRef(field, nullptr);  // clearing always succeeds
        return {};
      }
      auto target = resolver->ResolveObject(v);
      if (!target) return engine::Fail("field \"" + path.Text() + "\": " + target.error());
      if (!type.setRef(field, *target)) return Fail(path, "a reference to an object of the field's type");
      return {};
    }
    case FieldKind::AssetRef: {
      if (!resolver) return {};
      if (v.is_null()) {
        type.setAsset(field, nullptr);  // clearing always succeeds
        return {};
      }
      if (reader.deferred && resolver->DefersAsset(v)) {
        // Keeps the field's address, so a list the field lies in must not be resized before
        // SetDeferred runs.
        reader.deferred->push_back({&type, field, v, path.Text()});
        return {};
      }
      return SetAsset(type, field, v, path, *resolver);
    }
    case FieldKind::Record:
      // Null leaves the nested record as it is, whereas a null list is emptied.
      if (v.is_null()) return {};
      if (!v.is_object()) return Fail(path, "an object");
      return ReadFields(*type.record, field, v, &path, reader);
    case FieldKind::List: {
      if (v.is_null()) {
        type.resize(field, 0);
        return {};
      }
      if (!v.is_array()) return Fail(path, "an array");
      // Emptying first drops the old elements, so an element with missing keys starts from a new
      // one's values, not from what stood at its index. The full size is set before any element is
      // read, so that field addresses noted for SetDeferred are not moved by later growth.
      type.resize(field, 0);
      type.resize(field, v.size());
      const auto& items = v.get_ref<const nlohmann::json::array_t&>();
      for (size_t i = 0; i < items.size(); ++i)
        if (auto read = ReadValue(*type.element, type.at(field, i), items[i], Path{&path, {}, i, true}, reader); !read)
          return read;
      return {};
    }
  }
  return engine::Fail("field \"" + path.Text() + "\": of an unknown kind");
}

nlohmann::json WriteValue(const FieldType& type, const void* field, const RefWriter* writer) {
  switch (type.kind) {
    case FieldKind::Bool: return *static_cast<const bool*>(field);
    case FieldKind::Int: return type.getInt(field);
    // Widening to the double that JSON holds is exact, so 0.1f is written as 0.10000000149011612.
    case FieldKind::Float: return *static_cast<const float*>(field);
    case FieldKind::Double: return *static_cast<const double*>(field);
    case FieldKind::String: return *static_cast<const std::string*>(field);
    case FieldKind::Vec2: {
      auto& p = *static_cast<const glm::vec2*>(field);
      // The JSON library turns a braced list of pairs that each begin with a string into an
      // object, so (1, 2) becomes {"x": 1.0, "y": 2.0} and not nested arrays.
      return {{"x", p.x}, {"y", p.y}};
    }
    case FieldKind::Vec3: {
      auto& p = *static_cast<const glm::vec3*>(field);
      return {{"x", p.x}, {"y", p.y}, {"z", p.z}};
    }
    case FieldKind::Vec4: {
      auto& p = *static_cast<const glm::vec4*>(field);
      return {{"x", p.x}, {"y", p.y}, {"z", p.z}, {"w", p.w}};
    }
    case FieldKind::Quat: {
      auto& q = *static_cast<const glm::quat*>(field);
      return {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
    }
    case FieldKind::Color: {
      auto& c = *static_cast<const Color*>(field);
      return {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}};
    }
    case FieldKind::ObjectRef: return writer ? writer->WriteObject(type.getRef(field)) : nlohmann::json();
    case FieldKind::AssetRef: return writer ? writer->WriteAsset(type.getAsset(field).get()) : nlohmann::json();
    case FieldKind::Record: return Write(*type.record, field, writer);
    case FieldKind::List: {
      // Made an array explicitly, so that an empty list is written as [] and not as null.
      nlohmann::json out = nlohmann::json::array();
      void* list = const_cast<void*>(field);
      for (size_t i = 0, n = type.size(field); i < n; ++i) out.push_back(WriteValue(*type.element, type.at(list, i), writer));
      return out;
    }
  }
  return nullptr;
}

}  // namespace

Result<void> Read(const TypeInfo& type, void* object, const nlohmann::json& value, const RefResolver* resolver,
                  std::vector<DeferredAsset>* deferred) {
  // The library's find gives end() on a value that is no object, so without this test an array
  // would pass as a record with every key missing.
  if (!value.is_object()) return engine::Fail("JSON value is not an object");
  return ReadFields(type, object, value, nullptr, Reader{resolver, deferred});
}

Result<void> SetDeferred(const std::vector<DeferredAsset>& deferred, const RefResolver& resolver) {
  // Stops at the first failure; the references before it stay set.
  for (const DeferredAsset& d : deferred)
    if (auto set = SetAsset(*d.type, d.field, d.value, d.path, resolver); !set) return set;
  return {};
}

nlohmann::json Write(const TypeInfo& type, const void* object, const RefWriter* writer) {
  // Made an object explicitly, so that a type without fields gives {}, which Read accepts, and not
  // null. Keys come out sorted by name, not in field order.
  nlohmann::json out = nlohmann::json::object();
  void* o = const_cast<void*>(object);
  type.ForEachField([&](const FieldInfo& field) { out[field.name] = WriteValue(*field.type, field.access(o), writer); });
  return out;
}

}  // namespace engine::json
