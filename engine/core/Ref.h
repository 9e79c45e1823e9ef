#pragma once
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

// Weak handle to a scene object or component (or to an interface one implements). It tests
// invalid ("destroyed") once the object has been destroyed; get() then returns null.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && std::is_base_of_v<Object, U>>>
  Ref(U* object) : life_(object ? object->liveness() : nullptr), ptr_(object) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : life_(other.liveness()), ptr_(other.get()) {}
  // A handle to `pointer`, which lives exactly as long as `owner` (an interface of a component).
  Ref(const Object* owner, T* pointer) : life_(owner ? owner->liveness() : nullptr), ptr_(owner ? pointer : nullptr) {}

  T* get() const { return life_ && life_->object ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool valid() const { return get() != nullptr; }
  // True for a handle that was set and whose object has been destroyed since.
  bool destroyed() const { return life_ && !life_->object; }

  template <class U>
  Ref<U> Cast() const {
    U* p = dynamic_cast<U*>(get());
    return p ? Ref<U>(life_, p) : Ref<U>();
  }

  const std::shared_ptr<Liveness>& liveness() const { return life_; }
  Ref(std::shared_ptr<Liveness> life, T* pointer) : life_(std::move(life)), ptr_(pointer) {}

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  std::shared_ptr<Liveness> life_;
  T* ptr_ = nullptr;
};

}  // namespace engine
