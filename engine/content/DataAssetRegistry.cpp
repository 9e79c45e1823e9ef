/*
 * Keeps the factories in one process-wide map by name: Register changes it under an exclusive
 * lock, and Make looks up under a shared one, so several threads can make instances at once.
 */
#include "engine/content/DataAssetRegistry.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace engine {

namespace {
struct Types {
  std::shared_mutex mutex;
  std::map<std::string, DataAssetRegistry::Factory, std::less<>> byName;
};
Types& Registry() {
  static Types types;
  return types;
}
}  // namespace

void DataAssetRegistry::Register(std::string name, Factory factory) {
  Types& types = Registry();
  std::unique_lock lock(types.mutex);
  types.byName[std::move(name)] = std::move(factory);
}

std::optional<DataAssetRegistry::Made> DataAssetRegistry::Make(std::string_view name) {
  Types& types = Registry();
  std::shared_lock lock(types.mutex);
  auto it = types.byName.find(name);
  if (it == types.byName.end()) return std::nullopt;
  // The factory runs with the shared lock still held, so it must not call Register, which would
  // wait for that lock.
  return it->second();
}

}  // namespace engine
