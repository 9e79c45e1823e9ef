#pragma once
#include <functional>
#include <vector>

namespace avs {

// Actions queued for an avatar's next frame. Actions added while the queue runs wait for the
// frame after.
class Worker {
 public:
  void Add(std::function<void()> action) { actions.push_back(std::move(action)); }
  void Step();
  size_t pending() const { return actions.size(); }

 private:
  std::vector<std::function<void()>> actions;
  std::vector<std::function<void()>> running;
};

}  // namespace avs
