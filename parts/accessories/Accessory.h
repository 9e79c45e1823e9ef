#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "parts/accessories/IAccessory.h"

namespace avs {

// The base of every accessory component: it hangs its object on the anchor it is built on. Kinds
// with more to do override the steps.
class Accessory : public engine::Behaviour, public IAccessory {
  ENGINE_COMPONENT(Accessory)
 public:
  using DiscardHandler = std::function<void(IAccessory&)>;

  std::string targetPointName;
  int targetPointAnchor = 0;
  // Authored: which anchor of the point to use.
  int anchor = 0;

  const std::string& pointName() const final { return targetPointName; }
  int pointAnchor() const final { return targetPointAnchor; }
  AccessoryType type() const override { return AccessoryType::None; }
  bool canUseVrm() const override { return false; }
  engine::GameObject& instance() override { return gameObject(); }
  void ParseOptions(const std::vector<std::string>& options) override;
  // Attaches to `parent` with local position and angles zero and scale one.
  void Build(engine::Transform* parent) override;
  void PreApply() override {}
  void Apply(AccessoryCache&) override {}
  void SetActive(bool active) override;
  void OnDiscard(IAccessory*) override {}
};

}  // namespace avs
