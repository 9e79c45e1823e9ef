#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/core/Transform.h"
#include "engine/rx/Subscription.h"

typedef void* lo_address;

namespace avs {

class Avatar;
class AvatarSceneManager;

// Sends the current avatar to a VMC receiver (OSC over UDP), so that other VMC apps can show it:
// one bundle a frame, at most `rate` a second of scene time, holding /VMC/Ext/OK (1 while there is an
// avatar), /VMC/Ext/T (scene time), /VMC/Ext/Root/Pos (the avatar's root in the world), one
// /VMC/Ext/Bone/Pos per humanoid bone found in the avatar (local position and rotation, under the
// VMC name of the bone), /VMC/Ext/Blend/Val for the vowels and blinks the live input last set, and
// /VMC/Ext/Blend/Apply. Runs on the scene's thread.
class VmcSender {
 public:
  VmcSender() = default;
  ~VmcSender();
  VmcSender(const VmcSender&) = delete;
  VmcSender& operator=(const VmcSender&) = delete;

  // `target` is "host:port". Fails when it does not parse.
  engine::Result<void> Start(const std::string& target, double rate, AvatarSceneManager& manager);
  // After each frame: sends when the rate allows.
  void Frame();
  uint64_t sent() const { return sent_; }

 private:
  void FindBones(Avatar& avatar);
  void Send(Avatar* avatar, double time);

  lo_address address_ = nullptr;
  AvatarSceneManager* manager_ = nullptr;
  double period_ = 0;
  double nextAt_ = 0;
  uint64_t sent_ = 0;
  engine::Ref<Avatar> avatar_;
  std::vector<std::pair<std::string, engine::Ref<engine::Transform>>> bones_;  // VMC name, bone
  float vowels_[5] = {};
  float blink_[2] = {};
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace avs
