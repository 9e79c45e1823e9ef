#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include <glm/vec3.hpp>

#include "engine/core/Result.h"
#include "host/vmc/VmcBlendMap.h"

namespace avs {

class PostQueue;

// Receives tracking from VMC senders (OSC over UDP, single messages and bundles) on a thread of its
// own, parses it with liblo and posts what it means as host commands to the scene manager's object,
// through the same post queue and the same commands as the host's own live input:
//   /VMC/Ext/Root/Pos  name px py pz qx qy qz qw   the position offset of the next head pose
//   /VMC/Ext/Bone/Pos  "Head" px py pz qx qy qz qw  SetTrackerTarget (angles from the rotation)
//   /VMC/Ext/Blend/Val name value                    remembered until /VMC/Ext/Blend/Apply, which
//                                                    posts SetMouthWeight_*, SetEyeSync, SetEmotion
// So the scene's rules hold for these values too (eye values only while tracking is live, numbers
// must be finite). The thread never touches the scene. Packets that are not well-formed OSC, or
// whose arguments have the wrong types or non-finite numbers, are dropped and counted; addresses
// other than those above are ignored. The socket is bound to one address (loopback by default).
class VmcReceiver {
 public:
  explicit VmcReceiver(PostQueue& queue);
  ~VmcReceiver();
  VmcReceiver(const VmcReceiver&) = delete;
  VmcReceiver& operator=(const VmcReceiver&) = delete;

  // Binds address:port (port 0 picks a free one) and starts the thread. Fails when the address does
  // not parse or the port cannot be bound.
  engine::Result<void> Start(const std::string& address, int port);
  void Stop();
  int port() const { return port_; }

  // Datagrams read, dropped as malformed, and messages with addresses this receiver does not use.
  uint64_t received() const { return received_.load(); }
  uint64_t dropped() const { return dropped_.load(); }
  uint64_t ignored() const { return ignored_.load(); }
  // On the scene's thread, every frame: logs newly dropped packets (one line at most every 60 calls).
  void ReportDrops();

  // Handles one datagram as the thread does (the benchmark and the thread use it; not thread-safe).
  void HandleDatagram(const uint8_t* data, size_t size);

 private:
  void Run();
  void HandlePacket(const uint8_t* data, size_t size, int depth);
  void HandleMessage(const char* path, const uint8_t* data, size_t size);
  void Apply();
  void Post(const char* method, const char* argument);

  PostQueue& queue_;
  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::atomic<uint64_t> received_{0}, dropped_{0}, ignored_{0};
  uint64_t reportedDrops_ = 0;
  int reportWait_ = 0;

  // Receiving thread only.
  static constexpr size_t kTargets = static_cast<size_t>(VmcBlendMap::Target::Count);
  std::array<float, kTargets> pending_{};
  std::array<bool, kTargets> has_{};
  glm::vec3 rootPosition_{0};
  float blinkLeft_ = 0, blinkRight_ = 0;
  int emotion_ = -1;  // last posted: 0 normal, 1 happy, 2 sad; -1 none yet
  std::array<uint8_t, 65536> buffer_{};
};

}  // namespace avs
