#pragma once
#include <string>
#include <string_view>

#include "common/GiftMessage.h"
#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "engine/rx/Subject.h"

namespace avs {

// Base of every gift object (a drop or a cracker): one pooled copy of a gift template. Activate(true)
// starts its effect, Activate(false) releases it to its pool; every activation value also switches
// its object on or off.
class GiftObject : public engine::Behaviour {
  ENGINE_COMPONENT(GiftObject)
 public:
  using Message = GiftMessage;

  std::string presetName;     // the name gift commands use, e.g. "GiftEffect_001"
  bool reloadShader = false;  // its shaders must be re-resolved after it is spawned

  bool IsActive() const { return isActive_; }
  int Index() const { return index_; }
  engine::Subject<bool>& OnActivate() { return subActivate; }

  // The message of the current phase; null when the phase has none.
  virtual const Message* msg() const { return nullptr; }
  // Takes its place `index` in its pool and the name "{name}_{index:03}".
  virtual void Build(const std::string& name, int index);
  virtual void Activate(bool active);
  // The gift command's text (the preset name, then fields the object may read).
  virtual void Parse(std::string_view command) {}

  void OnDestroy() override;

 protected:
  GiftObject() = default;

 private:
  bool isActive_ = false;
  int index_ = 0;
  engine::Subject<bool> subActivate;
};

}  // namespace avs
