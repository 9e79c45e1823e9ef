#pragma once
#include "engine/rx/Subject.h"

namespace engine {

// A value that publishes when it changes, and once to each new subscriber.
template <class T>
class ReactiveValue {
 public:
  ReactiveValue() = default;
  explicit ReactiveValue(T value) : value_(std::move(value)) {}

  const T& value() const { return value_; }
  void Set(const T& value) {
    if (value_ == value) return;
    value_ = value;
    changed_.Publish(value_);
  }
  // Publishes even when the value is unchanged.
  void SetAndForce(const T& value) {
    value_ = value;
    changed_.Publish(value_);
  }

  [[nodiscard]] Subscription Subscribe(typename Subject<T>::Handler handler) {
    handler(value_);
    return changed_.Subscribe(std::move(handler));
  }
  // Hears only later changes.
  [[nodiscard]] Subscription SubscribeChanges(typename Subject<T>::Handler handler) {
    return changed_.Subscribe(std::move(handler));
  }

 private:
  T value_{};
  Subject<T> changed_;
};

}  // namespace engine
