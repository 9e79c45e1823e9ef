/*
 * Runs the life cycle of a pooled gift object through one subject: Build subscribes the switching
 * of its game object, Activate publishes the new state, and OnDestroy publishes a last false if
 * the object was still in play.
 */
#include "effects/GiftObject.h"

#include <cstdio>

#include "engine/core/GameObject.h"

namespace avs {

const engine::TypeInfo& GiftObject::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<GiftObject>("GiftObject")
                                        .Base<engine::Behaviour>()
                                        .Field("presetName", &GiftObject::presetName)
                                        .Field("reloadShader", &GiftObject::reloadShader)
                                        .Build();
  return t;
}

void GiftObject::Build(const std::string& name, int index) {
  index_ = index;
  char suffix[16];
  // Index 7 gives "_007".
  std::snprintf(suffix, sizeof suffix, "_%03d", index);
  gameObject().setName(name + suffix);
  engine::GameObject* go = &gameObject();
  Own(subActivate.Subscribe([go](const bool& active) { go->SetActive(active); }));
}

void GiftObject::Activate(bool active) {
  // Set before publishing, so that a subscriber asking IsActive sees the new state.
  isActive_ = active;
  subActivate.Publish(active);
}

void GiftObject::OnDestroy() {
  // Whoever follows the object (the screen effect of a cracker) hears that it is gone.
  if (isActive_) {
    isActive_ = false;
    subActivate.Publish(false);
  }
}

}  // namespace avs
