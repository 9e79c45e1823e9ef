/*
 * Runs asynchronous outcomes in the order their tickets were drawn. GetNo reserves a number;
 * Execute starts a routine that checks once a frame until that number is the smallest reserved,
 * then erases it and runs the action. With 0, 1 and 2 reserved, an outcome for 1 waits until 0 has
 * been executed or released.
 */
#include "assets/OrderableLoaderManager.h"

#include <string>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "common/Verbose.h"

namespace avs {

OrderableLoaderManager& OrderableLoaderManager::Instance() {
  static OrderableLoaderManager manager;
  return manager;
}

int OrderableLoaderManager::GetNo() {
  const int n = counter++;
  reserved.insert(n);
  Verbose::Log("OrderableLoaderManager", "GetNo", std::to_string(n));
  Verbose::Log("OrderableLoaderManager", "GetNo", std::to_string(reserved.size()));
  return n;
}

void OrderableLoaderManager::Release(int no) { reserved.erase(no); }

void OrderableLoaderManager::Execute(engine::Scene& scene, int no, std::function<void()> action) {
  // Captures nothing and takes all it needs as parameters: the coroutine frame keeps parameters
  // across waits, but not a lambda's captures.
  auto body = [](OrderableLoaderManager& self, engine::Scene& scene, int no,
                 std::function<void()> action) -> engine::Routine {
    double elapsed = 0;
    for (;;) {
      elapsed += scene.time().unscaledDeltaTime();
      // The count test precedes begin(), so the set is not empty when its smallest ticket is read.
      if (elapsed > TimeOutSecs || !self.reserved.count(no) || *self.reserved.begin() == no) break;
      co_await engine::NextFrame();
    }
    if (elapsed > TimeOutSecs) {
      engine::Debug::LogWarning("orderable loader forced to execute..." + std::to_string(no));
      // Dropping all tickets also lets the other waiting actions through at their next check.
      self.reserved.clear();
    }
    if (!self.reserved.erase(no)) engine::Debug::LogWarning("orderable loader failed to remove... " + std::to_string(no));
    Verbose::Log("OrderableLoaderManager", "Execute", std::to_string(no));
    Verbose::Log("OrderableLoaderManager", "Execute", std::to_string(self.reserved.size()));
    action();
  };
  scene.routines().Start(body(*this, scene, no, std::move(action)));
}

}  // namespace avs
