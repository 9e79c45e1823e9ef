#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "parts/accessories/AccessoryCache.h"
#include "parts/accessories/AccessoryNone.h"
#include "parts/accessories/AccessoryPoint.h"
#include "parts/accessories/IAccessory.h"

namespace avs {

// The accessories of one avatar: each attach point holds exactly one accessory, the avatar's empty
// accessory at first. Swapping builds the new one on the point's anchor and discards the old; around
// part updates the accessories let go of the hair and follow the new parts.
class AccessoryController : public engine::Behaviour {
  ENGINE_COMPONENT(AccessoryController)
 public:
  struct Entry {
    engine::Ref<AccessoryPoint> point;
    engine::Ref<IAccessory> accessory;
  };
  using DiscardHandler = std::function<void(IAccessory&)>;

  // Finds the empty accessory and every attach point below `root`.
  void Build(engine::GameObject& root);
  // VRM avatars, before Build: an empty accessory and a pet point of their own.
  void PreBuild();
  // Puts `next` (a fresh copy whose options are parsed) on its point. The replaced accessory is
  // hidden and, unless it is the avatar's own empty accessory, told it is discarded and handed to
  // `onDiscard`. False when no point matches: `next` is left to the caller and nothing changes.
  bool SetAccessory(IAccessory& next, const DiscardHandler& onDiscard);
  void OnPreUpdateParts(const engine::GameObject& parts);
  // Once after the last part of an update. `avatarIndex` is the avatar's animator-avatar index in its
  // state record; it is taken, with the hair's ornament points, when a hair part arrived.
  void OnUpdateParts(bool hairChanged, engine::Ref<const int> avatarIndex);
  void OnDiscard();

  // The points in the order they were found, each with its accessory ("accessaries").
  const std::vector<Entry>& accessaries() const { return accessaries_; }
  // The accessory a point of that name holds; null when there is no such point.
  IAccessory* Held(std::string_view pointName) const;
  AccessoryNone* none() const { return none_.get(); }
  const AccessoryCache& cache() const { return cache_; }

 private:
  engine::Ref<AccessoryNone> none_;
  std::vector<Entry> accessaries_;
  AccessoryCache cache_;
  engine::Ref<engine::GameObject> root_;
};

}  // namespace avs
