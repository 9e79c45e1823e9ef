#pragma once
#include <memory>
#include <vector>

#include "engine/rx/Subscription.h"

namespace engine {

class Object;

// Shared between an object and every weak handle to it; cleared when the object is destroyed.
struct Liveness {
  Object* object = nullptr;
};

// Base of everything that lives in a scene (game objects and components). The scene owns them;
// everyone else holds a Ref<T>, which tests invalid once the object is destroyed.
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  const std::shared_ptr<Liveness>& liveness() const { return liveness_; }

  // Keeps a subscription until this object is destroyed.
  void Own(Subscription subscription) { owned_.push_back(std::move(subscription)); }

 protected:
  Object() : liveness_(std::make_shared<Liveness>(Liveness{this})) {}
  // Ends every subscription owned by this object (done before the object's destructor runs).
  void ReleaseOwned() { owned_.clear(); }

 private:
  friend class Scene;
  std::shared_ptr<Liveness> liveness_;
  std::vector<Subscription> owned_;
};

}  // namespace engine
