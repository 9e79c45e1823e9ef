#pragma once
#include <deque>
#include <functional>
#include <memory>

#include "engine/rx/Subscription.h"

namespace engine {

// A stream that publishes synchronously to its subscribers in subscription order.
// Subscribing, unsubscribing and publishing from inside a subscriber are all safe: a subscriber added
// during a publish first hears the next item, one removed during a publish hears nothing more.
// Publishing allocates nothing.
template <class T>
class Subject {
 public:
  using Handler = std::function<void(const T&)>;

  Subject() : core_(std::make_shared<Core>()) {}
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler handler) {
    const uint64_t id = ++core_->nextId;
    core_->entries.push_back({id, std::move(handler), true});
    return Subscription(core_, id);
  }

  void Publish(const T& value) {
    Core& core = *core_;
    std::shared_ptr<Core> keep = core_;  // a subscriber may destroy this subject
    ++core.depth;
    const size_t count = core.entries.size();
    for (size_t i = 0; i < count; ++i) {
      auto& entry = core.entries[i];  // deque: appends never move existing entries
      if (entry.alive) entry.handler(value);
    }
    if (--core.depth == 0 && core.dead > 0) core.Compact();
  }

  size_t subscriberCount() const { return core_->entries.size() - core_->dead; }

 private:
  struct Entry {
    uint64_t id;
    Handler handler;
    bool alive;
  };
  struct Core final : Unsubscribable {
    std::deque<Entry> entries;
    uint64_t nextId = 0;
    int depth = 0;
    size_t dead = 0;
    void Unsubscribe(uint64_t id) override {
      for (auto& entry : entries)
        if (entry.id == id && entry.alive) {
          entry.alive = false;
          ++dead;
          break;
        }
      if (depth == 0) Compact();
    }
    void Compact() {
      std::erase_if(entries, [](const Entry& e) { return !e.alive; });
      dead = 0;
    }
  };
  std::shared_ptr<Core> core_;
};

// An item-less event.
struct Unit {};

}  // namespace engine
