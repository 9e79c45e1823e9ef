#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/time/Routine.h"

namespace avs {

// Small routines shared across the scene.
class Utility {
 public:
  // Runs `action` once, as soon as `predicate` holds: at once if it already does, otherwise on the
  // first frame on which it does. The routine ends with `owner`.
  static engine::RoutineHandle DoWaitUntil(engine::Component& owner, std::function<void()> action,
                                           std::function<bool()> predicate);
  // Each step: if `canContinue` is false run `onComplete` and end, else run `onUpdate` and wait a frame.
  static engine::Routine Routine(std::function<void()> onUpdate, std::function<void()> onComplete,
                                 std::function<bool()> canContinue);

  // Colour from an HTML colour code, "#" added when missing; white when it does not parse.
  static engine::Color MustParseHtmlString(std::string_view text);

  // Re-parents, then restores the local position, rotation and scale it had before.
  static void SetParentKeepLocal(engine::Transform& transform, engine::Transform* parent);
  static void SetZeroAndOne(engine::Transform& transform);
  static glm::vec3 Clamp(const glm::vec3& value, const glm::vec3& lower, const glm::vec3& upper);
  // Each component into [-180, 180] first, then clamped.
  static glm::vec3 ClampAngles(const glm::vec3& value, const glm::vec3& lower, const glm::vec3& upper);
  // Appends "_TBD" to the names of the object and all its descendants, then destroys it (at the end
  // of the frame): name lookups in the same frame no longer find it.
  static void DestroyWithSafeName(engine::GameObject& object);

  // The item with the smallest key; null for an empty list.
  template <class T, class Key>
  static const T* WhichMin(const std::vector<T>& items, Key&& key) {
    const T* best = nullptr;
    float bestKey = 0;
    for (const T& item : items) {
      const float k = key(item);
      if (!best || k < bestKey) {
        best = &item;
        bestKey = k;
      }
    }
    return best;
  }
};

}  // namespace avs
