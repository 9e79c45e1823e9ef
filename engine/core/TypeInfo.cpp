/*
 * Looks up reflected fields by name, own fields before inherited ones, and keeps the registry of
 * types by name.
 */
#include "engine/core/TypeInfo.h"

#include <map>

namespace engine {
namespace {
// Created on first use, so types can register during static initialisation.
std::map<std::string, const TypeInfo*, std::less<>>& Registry() {
  static std::map<std::string, const TypeInfo*, std::less<>> registry;
  return registry;
}
}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return base ? base->FindField(fieldName) : nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// Stores the type's address, so the type must outlive its entry; a name already registered keeps
// its first type.
void TypeRegistry::Register(const TypeInfo& type) { Registry().emplace(type.name, &type); }

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

}  // namespace engine
