#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/time/Routine.h"

namespace avs {

// Fake face-tracking or lip-sync input, sent to the scene manager's object every frame through the
// same host commands the phone app sends. Off until switched on; switching sends the commands that
// start or end the input (see the subclasses).
class InputEmulator : public engine::Behaviour {
 public:
  // Binds the emulator to the object that takes the host commands, and sends the "off" state once.
  void Build(engine::GameObject& manager);
  void SetActive(bool active);
  bool active() const { return active_; }

 protected:
  void Send(const char* method, const std::string& argument);
  virtual void OnSwitched(bool active) = 0;
  // One frame of input at scene time `t`.
  virtual void Tick(double t) = 0;

 private:
  engine::Routine Loop();
  engine::Ref<engine::GameObject> manager_;
  bool active_ = false;
  bool looping_ = false;
};

}  // namespace avs
