#include "engine/content/DataAssetRegistry.h"

#include <map>

namespace engine {

namespace {
std::map<std::string, DataAssetRegistry::Factory, std::less<>>& Types() {
  static std::map<std::string, DataAssetRegistry::Factory, std::less<>> types;
  return types;
}
}  // namespace

void DataAssetRegistry::Register(std::string name, Factory factory) { Types()[std::move(name)] = std::move(factory); }

const DataAssetRegistry::Factory* DataAssetRegistry::Find(std::string_view name) {
  auto it = Types().find(name);
  return it == Types().end() ? nullptr : &it->second;
}

}  // namespace engine
