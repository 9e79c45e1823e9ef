#pragma once
#include <algorithm>
#include <vector>

namespace engine {

class Renderer;
class Light;

// Every renderer and light that exists, in creation order (they enter in their constructor and
// leave in their destructor). Cameras filter by scene and activity, so drawing needs no scene walk
// and no allocation.
template <class T>
class RenderList {
 public:
  static std::vector<T*>& Items() {
    static std::vector<T*> items;
    return items;
  }
  static void Add(T* item) { Items().push_back(item); }
  static void Remove(T* item) {
    auto& v = Items();
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
  }
};

}  // namespace engine
