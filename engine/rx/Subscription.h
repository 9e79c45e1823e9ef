#pragma once
#include <cstdint>
#include <memory>

namespace engine {

// Something a subscription can be taken back from.
class Unsubscribable {
 public:
  virtual ~Unsubscribable() = default;
  virtual void Unsubscribe(uint64_t id) = 0;
};

// RAII handle of one subscription: unsubscribes when reset or destroyed. Safe to outlive the stream.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<Unsubscribable> source, uint64_t id) : source_(std::move(source)), id_(id) {}
  ~Subscription() { Reset(); }
  Subscription(Subscription&& other) noexcept : source_(std::move(other.source_)), id_(other.id_) { other.id_ = 0; }
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      source_ = std::move(other.source_);
      id_ = other.id_;
      other.id_ = 0;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void Reset() {
    if (id_ != 0) {
      if (auto source = source_.lock()) source->Unsubscribe(id_);
      id_ = 0;
    }
    source_.reset();
  }
  bool active() const { return id_ != 0 && !source_.expired(); }

 private:
  std::weak_ptr<Unsubscribable> source_;
  uint64_t id_ = 0;
};

}  // namespace engine
