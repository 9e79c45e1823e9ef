#include "host/vmc/VmcLink.h"

#include "engine/core/Settings.h"

namespace avs {

VmcLink::Options VmcLink::FromSettings() {
  const engine::Settings& s = engine::Settings::Current();
  return {s.vmcInPort, s.vmcInAddress, s.vmcOutTarget, s.vmcOutRate};
}

bool VmcLink::Start(const Options& options, PostQueue& queue, AvatarSceneManager& manager, std::string* error) {
  if (options.inPort != 0) {
    receiver_ = std::make_unique<VmcReceiver>(queue);
    if (!receiver_->Start(options.inAddress, options.inPort, error)) return false;
  }
  if (!options.outTarget.empty()) {
    sender_ = std::make_unique<VmcSender>();
    if (!sender_->Start(options.outTarget, options.outRate, manager, error)) return false;
  }
  return true;
}

void VmcLink::AfterFrame() {
  if (sender_) sender_->Frame();
  if (receiver_) receiver_->ReportDrops();
}

}  // namespace avs
