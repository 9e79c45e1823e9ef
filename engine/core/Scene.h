#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/rx/Subject.h"
#include "engine/time/Random.h"
#include "engine/time/RoutineScheduler.h"
#include "engine/time/Time.h"

namespace engine {

// Owns game objects and the per-frame machinery around them (clocks, routines, frame streams, the
// random source). The live scene is driven by a Player; an inert scene (live == false) only holds
// objects, as a model template does, and calls no life-cycle methods.
class Scene {
 public:
  explicit Scene(bool live = true);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  bool live() const { return live_; }

  GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
  // Deep copy of `source` (from any scene) and its descendants into this scene, under `parent`.
  // References inside the copied tree are remapped to the copies; references to objects outside it
  // and to assets are shared. Components without a reflected type are not copied.
  GameObject& Instantiate(const GameObject& source, Transform* parent = nullptr);

  // Destroys at the end of the frame: until then the object is still found (by type and by name)
  // and its handles stay valid. Rename first to hide it from name lookups in the same frame.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  void DestroyImmediate(GameObject& object);
  void DestroyImmediate(Component& component);
  // Runs pending destroys now (the end-of-frame step). A destroyed object leaves the scene at once:
  // its OnDestroy handlers run, its subscriptions end, it is unlinked and inactive, and its
  // handles test destroyed. Its memory is freed here too, unless a free share is set (below).
  void FlushDestroys();
  // Spreads the freeing of destroyed objects over frames: each FlushDestroys then frees for at
  // most `share` (at least one component), oldest first, and leaves the rest for the next calls;
  // what has waited kMaxFreeDelay calls is freed whatever the share. Zero (the default) frees
  // everything at once. The destructors still run on this thread, object by object in the order
  // they would have, each object's Transform after its other components; the scene frees what
  // is left when it goes.
  void SetFreeShare(std::chrono::microseconds share) { freeShare_ = share; }
  static constexpr uint64_t kMaxFreeDelay = 60;
  // Destroyed objects whose memory is not yet freed.
  size_t awaitingFree() const { return unfreed_.size(); }

  // The first active object with that name, roots in creation order, depth-first pre-order.
  GameObject* Find(std::string_view name) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  size_t objectCount() const { return objects_.size(); }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (GameObject* root : roots_)
      if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* root : roots_)
      for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
  }

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  RoutineScheduler& routines() { return routines_; }
  Random& random() { return random_; }
  // Routine owned by `owner`: it ends when the owner is destroyed.
  RoutineHandle StartRoutine(const Object& owner, Routine routine) { return routines_.Start(std::move(routine), &owner); }

  // Frame streams, in frame-loop order. Subscribe through EveryUpdate / EveryLateUpdate to have the
  // handler follow its owner's activity and lifetime.
  Subject<Unit>& onFixedUpdate() { return fixedUpdate_; }
  Subject<Unit>& onUpdate() { return update_; }
  Subject<Unit>& onAnimatorUpdate() { return animatorUpdate_; }
  Subject<Unit>& onLateUpdate() { return lateUpdate_; }
  // After every late update, before the render: camera rigs, which frame the final poses of all avatars.
  Subject<Unit>& onPreRender() { return preRender_; }
  Subject<Unit>& onRender() { return render_; }

  // Every frame while `owner` is active and enabled, until it is destroyed.
  void EveryUpdate(Component& owner, std::function<void()> handler);
  void EveryLateUpdate(Component& owner, std::function<void()> handler);
  void EveryPreRender(Component& owner, std::function<void()> handler);

  // Life-cycle step of the frame loop: Start for components added since the last frame.
  void StartPending();

 private:
  friend class GameObject;
  friend class Transform;
  void OnAttached(Component& component);
  void WakeTree(GameObject& root);
  void Unlink(GameObject& object);
  // Unlinks and frees `object`'s tree; with queueFree its freeing waits in unfreed_.
  void DeleteTree(GameObject& object, bool queueFree = false);
  void DeleteComponent(Component& component);
  void FreeDestroyed();
  void FreeUntil(std::chrono::steady_clock::time_point deadline);
  bool FreeNextComponent();
  void CopyTree(const GameObject& source, Transform* parent, struct InstantiateMap& map);

  bool building_ = false;  // Instantiate in progress: wake the copies only when complete
  bool live_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> startBatch_;  // reused by StartPending
  std::vector<Ref<GameObject>> pendingDestroy_;
  std::vector<Ref<Component>> pendingDestroyComponents_;
  // Destroyed objects, already out of the scene, waiting to be freed: each with the flush that
  // queued it and how many of its components (after the Transform, which goes last) are freed.
  struct Unfreed {
    std::unique_ptr<GameObject> object;
    uint64_t flush;
    size_t freedComponents = 0;
  };
  std::deque<Unfreed> unfreed_;
  std::chrono::microseconds freeShare_{0};
  uint64_t flushes_ = 0;
  Time time_;
  RoutineScheduler routines_{time_};
  Random random_;
  Subject<Unit> fixedUpdate_, update_, animatorUpdate_, lateUpdate_, preRender_, render_;
};

}  // namespace engine
