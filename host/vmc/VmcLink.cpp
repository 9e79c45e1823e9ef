/*
 * Starts the optional receiver and sender from one set of options and gives them their turn after
 * each frame.
 */
#include "host/vmc/VmcLink.h"

#include "engine/core/Settings.h"

namespace avs {

VmcLink::Options VmcLink::FromSettings() {
  const engine::Settings& s = engine::Settings::Current();
  return {s.vmcInPort, s.vmcInAddress, s.vmcOutTarget, s.vmcOutRate};
}

// The receiver starts first, and its failure returns before a sender is made. Port 0 and an empty
// target skip their part, so default options succeed with nothing running.
engine::Result<void> VmcLink::Start(const Options& options, PostQueue& queue, AvatarSceneManager& manager) {
  if (options.inPort != 0) {
    receiver_ = std::make_unique<VmcReceiver>(queue);
    if (auto started = receiver_->Start(options.inAddress, options.inPort); !started) return started;
  }
  if (!options.outTarget.empty()) {
    sender_ = std::make_unique<VmcSender>();
    if (auto started = sender_->Start(options.outTarget, options.outRate, manager); !started) return started;
  }
  return {};
}

void VmcLink::AfterFrame() {
  if (sender_) sender_->Frame();
  if (receiver_) receiver_->ReportDrops();
}

}  // namespace avs
