#pragma once
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "parts/accessories/AccessoryCache.h"
#include "parts/accessories/AccessoryType.h"

namespace avs {

// An accessory hung on an attach point of the avatar. Each one in the scene is a fresh copy of its
// template that the accessory controller builds on an anchor, applies, shows, and eventually
// discards.
class IAccessory {
 public:
  virtual ~IAccessory() = default;
  virtual AccessoryType type() const = 0;
  virtual const std::string& pointName() const = 0;
  virtual int pointAnchor() const = 0;
  virtual bool canUseVrm() const = 0;
  virtual engine::GameObject& instance() = 0;
  // Takes the attach point from the description's options (the first one; none leaves it empty).
  virtual void ParseOptions(const std::vector<std::string>& options) = 0;
  virtual void Build(engine::Transform* parent) = 0;
  virtual void PreApply() = 0;
  virtual void Apply(AccessoryCache& cache) = 0;
  virtual void SetActive(bool active) = 0;
  virtual void OnDiscard(IAccessory* next) = 0;
};

}  // namespace avs
