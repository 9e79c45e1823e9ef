#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Scene;
}

namespace avs {

// Host commands posted from any thread and run, in the order they were posted, on the scene's
// thread when it drains the queue (before a frame). Posting copies the texts into entries that are
// reused, so a steady stream of posts allocates nothing once the queue has grown to its working size.
// The queue holds at most `capacity` calls between two drains; further posts are dropped and counted,
// so a sender that floods the scene while it does not run frames cannot grow it without bound.
class PostQueue {
 public:
  explicit PostQueue(size_t capacity = 4096) : capacity_(capacity) {}

  // Any thread. `argument` null means "no argument". False when the queue was full.
  bool Post(std::string_view object, std::string_view method, const char* argument);
  bool Post(std::string_view object, std::string_view method, std::string_view argument, bool hasArgument);
  // The scene's thread: runs every call posted so far (calls posted meanwhile wait for the next drain)
  // and logs the posts dropped since the last drain.
  void Drain(engine::Scene& scene);
  // The same, handing each call to `call(object, method, argument)` (argument null: none).
  template <class Call>
  void Drain(Call&& call) {
    const size_t count = TakePending();
    for (size_t i = 0; i < count; ++i) {
      const Entry& e = running_[i];
      call(std::string_view(e.object), std::string_view(e.method), e.hasArgument ? e.argument.c_str() : nullptr);
    }
  }
  // Posts dropped because the queue was full, since it was made.
  size_t dropped() const;

 private:
  struct Entry {
    std::string object, method, argument;
    bool hasArgument = false;
  };
  // Swaps the posted calls into running_; returns how many there are.
  size_t TakePending();

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::vector<Entry> pending_, running_;
  size_t pendingCount_ = 0;
  size_t dropped_ = 0;
  size_t reportedDrops_ = 0;  // the scene's thread only
};

// Calls the host command `method` on the active scene object named `object`, on the scene's thread.
// False (logged) when the object or the command does not exist.
bool CallHostCommand(engine::Scene& scene, std::string_view object, std::string_view method, const char* argument);

}  // namespace avs
