#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/time/Routine.h"

namespace engine {
class SkinnedMeshRenderer;
}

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

  // `target` takes the mesh and materials of `source`; its bones become, for each source bone, the
  // first object below `root` (root itself and inactive objects included) with that bone's name, or
  // none; its root bone becomes the first of the new bones named like its present root bone, when
  // there is one. A missing source or target changes nothing (logged).
  static void CopySkin(engine::GameObject& root, const engine::SkinnedMeshRenderer* source,
                       engine::SkinnedMeshRenderer* target);
  // For each skinned mesh below the source objects (active ones), the first skinned mesh below the
  // target objects with the same object name takes it with CopySkin. Absent objects are skipped.
  static void CopySkinAll(engine::GameObject& root, const std::vector<engine::Ref<engine::GameObject>>& sources,
                          const std::vector<engine::Ref<engine::GameObject>>& targets);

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
