#pragma once
#include <functional>
#include <set>

namespace engine {
class Scene;
}

namespace avs {

// Process-wide tickets that keep part loads in description order: an action waits until its
// ticket is the smallest one outstanding, or until 5 seconds (unscaled) have passed.
class OrderableLoaderManager {
 public:
  static constexpr float TimeOutSecs = 5.0f;
  static OrderableLoaderManager& Instance();

  int GetNo();
  // Runs `action` on `scene`'s main-thread scheduler once ticket `no` has its turn.
  void Execute(engine::Scene& scene, int no, std::function<void()> action);
  // Gives up a ticket that will never be used, so it holds nothing back.
  void Release(int no);
  size_t reservedCount() const { return reserved.size(); }

 private:
  int counter = 0;
  std::set<int> reserved;
};

}  // namespace avs
