#pragma once
#include "engine/core/Ref.h"
#include "parts/accessories/Accessory.h"
#include "parts/hair/AvatarHair.h"

namespace avs {

// A cap on the head top; it may sit on one of the hair's ornament points instead, and it reshapes
// the hair while worn.
class AccessoryCap : public Accessory {
  ENGINE_COMPONENT(AccessoryCap)
 public:
  // Index of the hair ornament point to sit on; negative for none.
  int ornament = -1;
  float reshapeRate = 100;
  bool useRemove = false;

  AccessoryType type() const override { return AccessoryType::Cap; }
  void Build(engine::Transform* parent) override;
  void PreApply() override;
  void Apply(AccessoryCache& cache) override;
  AvatarHair::Reshape reshape() const { return {useRemove, reshapeRate}; }
  engine::Transform* orgParent() const { return orgParent_.get(); }

 private:
  engine::Ref<engine::Transform> orgParent_;
};

}  // namespace avs
