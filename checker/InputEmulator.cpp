/*
 * Runs a per-frame routine that calls the subclass's Tick while switched on, and passes its
 * commands to the bound manager object, dropping them when that object is gone.
 */
#include "checker/InputEmulator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/messaging/CommandTable.h"

namespace avs {

void InputEmulator::Build(engine::GameObject& manager) {
  manager_ = engine::Ref<engine::GameObject>(&manager);
  OnSwitched(false);
}

void InputEmulator::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  OnSwitched(active);
  // Switching off ends the loop only when it next resumes. Off and on again within one frame finds
  // the old loop still alive, and starting a second would tick twice per frame.
  if (active && !looping_) {
    looping_ = true;
    scene().StartRoutine(*this, Loop());
  }
}

void InputEmulator::Send(const char* method, const std::string& argument) {
  if (engine::GameObject* m = manager_.get()) engine::SendMessage(*m, method, argument);
}

engine::Routine InputEmulator::Loop() {
  while (active_) {
    Tick(scene().time().time());
    co_await engine::NextFrame();
  }
  looping_ = false;
}

}  // namespace avs
