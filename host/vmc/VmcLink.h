#pragma once
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "host/vmc/VmcReceiver.h"
#include "host/vmc/VmcSender.h"

namespace avs {

class AvatarSceneManager;
class PostQueue;

// The VMC receiver and sender a host runs next to its scene, as the settings or its options ask.
class VmcLink {
 public:
  struct Options {
    int inPort = 0;  // 0: no receiver
    std::string inAddress = "127.0.0.1";
    std::string outTarget;  // empty: no sender
    double outRate = 60;
  };
  // The options the process settings give.
  static Options FromSettings();

  // Starts what the options ask for; fails with the reason when a part cannot start.
  engine::Result<void> Start(const Options& options, PostQueue& queue, AvatarSceneManager& manager);
  // On the scene's thread after each frame: sends the avatar, reports dropped packets.
  void AfterFrame();
  VmcReceiver* receiver() const { return receiver_.get(); }
  VmcSender* sender() const { return sender_.get(); }

 private:
  std::unique_ptr<VmcReceiver> receiver_;
  std::unique_ptr<VmcSender> sender_;
};

}  // namespace avs
