#pragma once
#include <array>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Component.h"

namespace engine {

// dynamic_cast<T*>(component), its answer kept per dynamic type on each thread. A failed
// dynamic_cast walks the component's class hierarchy comparing type names, and the lookups over a
// tree (GetComponentsInChildren over a whole avatar) make one for every component they pass. For
// one dynamic type the answer never changes: T is an unambiguous base of it or it is not, at a fixed
// offset from its Component base (unique: a component is held as a unique_ptr<Component>). The
// answers sit in a small table by type; a type whose slot another took is cast again.
template <class T>
T* ComponentCast(Component* component) {
  if constexpr (std::is_convertible_v<Component*, T*>) {
    return component;
  } else {
    if (!component) return nullptr;
    struct Answer {
      const std::type_info* type = nullptr;
      std::uintptr_t offset = 0;
      bool is = false;
    };
    thread_local std::array<Answer, 32> answers{};
    const std::type_info& type = typeid(*component);
    Answer& answer = answers[(reinterpret_cast<std::uintptr_t>(&type) / alignof(std::type_info)) % answers.size()];
    if (answer.type != &type) {
      T* cast = dynamic_cast<T*>(component);
      answer.type = &type;
      answer.is = cast != nullptr;
      answer.offset = cast ? reinterpret_cast<std::uintptr_t>(cast) - reinterpret_cast<std::uintptr_t>(component) : 0;
      return cast;
    }
    return answer.is ? reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(component) + answer.offset) : nullptr;
  }
}

}  // namespace engine
