#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/content/DataAsset.h"

namespace engine {

// Data-asset record types by the name their entries give in "type". Any thread: entries are read on
// the bundle workers while types may still be registered.
class DataAssetRegistry {
 public:
  // A new instance and the address its reflected fields are read at (the most-derived object).
  struct Made {
    std::shared_ptr<DataAsset> asset;
    void* record = nullptr;
  };
  using Factory = std::function<Made()>;

  // A later registration under the same name replaces the earlier one.
  static void Register(std::string name, Factory factory);
  template <class T>
  static void Register() {
    Register(T::StaticType().name, [] {
      auto p = std::make_shared<T>();
      return Made{p, static_cast<void*>(p.get())};
    });
  }
  // A new instance of the type with that name; none when no type has it.
  static std::optional<Made> Make(std::string_view name);
};

}  // namespace engine
