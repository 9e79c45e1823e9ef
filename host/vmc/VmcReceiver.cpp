/*
 * Turns OSC datagrams into text commands for the scene. A thread of its own polls the socket,
 * unpacks nested bundles and checks each message it uses. Root positions and blend values are only
 * stored; a Head bone message or an Apply message turns the stored state into posts. The post
 * queue and the atomic counters link that thread to the scene's thread. Start sets up the socket
 * before the thread exists, and Stop joins the thread before closing it.
 */
#include "host/vmc/VmcReceiver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <lo/lo.h>

#include "engine/log/Debug.h"
#include "engine/math/Euler.h"
#include "host/PostQueue.h"
#include "scene/SceneSetup.h"

namespace avs {
namespace {

using Target = VmcBlendMap::Target;

// The outermost bundle has depth 0, so eight nested levels pass and a ninth is dropped. This
// bounds the recursion a datagram can cause.
constexpr int kMaxBundleDepth = 8;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 00 00 00 14
// reads as 20.
uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Appends a number in the host protocol's form ("." decimal separator, no locale).
char* Append(char* out, char* end, float value) {
  // On failure nothing is appended and the old position comes back, so calls can be chained
  // without checks.
  auto r = std::to_chars(out, end, value);
  return r.ec == std::errc() ? r.ptr : out;
}

char* Append(char* out, char* end, std::string_view text) {
  // Text that does not fit is cut to the room left.
  const size_t n = std::min(text.size(), static_cast<size_t>(end - out));
  std::memcpy(out, text.data(), n);
  return out + n;
}

// liblo packs arguments on 4-byte boundaries while its lo_arg union asks for 8: arguments are read
// through bytes, never through the union.
float FloatArg(lo_arg* arg) {
  float f;
  std::memcpy(&f, arg, sizeof f);
  return f;
}

// Valid only for an argument whose type tag is "s", and only until the message is freed.
const char* StringArg(lo_arg* arg) { return reinterpret_cast<const char*>(arg); }

bool Finite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

VmcReceiver::VmcReceiver(PostQueue& queue) : queue_(queue) {}

// The thread uses the members, and destroying a std::thread that is still joinable ends the
// process, so it is joined here first.
VmcReceiver::~VmcReceiver() { Stop(); }

engine::Result<void> VmcReceiver::Start(const std::string& address, int port) {
  // A second Start replaces the running receiver; the counters and the remembered values carry on.
  Stop();
  if (port < 0 || port > 65535) {
    return engine::Fail("VmcReceiver: port out of range: " + std::to_string(port));
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  // The numeric flags rule out name lookups: a host name such as "localhost" fails instead of
  // waiting for a resolver.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    return engine::Fail("VmcReceiver: not a numeric IP address: \"" + address + "\"");
  }
  socket_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  const bool bound = socket_ >= 0 && ::bind(socket_, found->ai_addr, found->ai_addrlen) == 0;
  if (bound) {
    // With port 0 the system picks the port, so the real one is read back from the socket for
    // port().
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
  }
  freeaddrinfo(found);
  if (!bound) {
    std::string why = "VmcReceiver: cannot listen on " + address + ":" + service + ": " + std::strerror(errno);
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    return engine::Fail(std::move(why));
  }
  // Must be cleared before the thread starts; after an earlier Stop it is still true and Run would
  // return at once.
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return {};
}

void VmcReceiver::Stop() {
  // The join comes before the close, so the thread never polls a closed descriptor. A repeated
  // call finds no thread and no socket and does nothing.
  if (thread_.joinable()) {
    stop_ = true;
    thread_.join();
  }
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

void VmcReceiver::Run() {
  pollfd fd{socket_, POLLIN, 0};
  while (!stop_) {
    // A short poll so that Stop is noticed within a tenth of a second.
    if (::poll(&fd, 1, 100) <= 0) continue;
    // One recv takes one whole datagram; the 65536-byte buffer is larger than a UDP payload can
    // be.
    const ssize_t n = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
    if (n < 0) continue;
    HandleDatagram(buffer_.data(), static_cast<size_t>(n));
  }
}

void VmcReceiver::HandleDatagram(const uint8_t* data, size_t size) {
  HandlePacket(data, size, 0);
  ++received_;  // after the posts, so that a reader who sees the count sees them too
}

// After a log line the next 60 calls only count down; drops in that time show up in the next
// difference. If 5 were reported and the total is now 12, the line says 7, and 12 in all.
void VmcReceiver::ReportDrops() {
  if (reportWait_ > 0) {
    --reportWait_;
    return;
  }
  const uint64_t now = dropped_.load();
  if (now == reportedDrops_) return;
  engine::Debug::LogWarning("VmcReceiver: " + std::to_string(now - reportedDrops_) +
                            " malformed packets dropped (" + std::to_string(now) + " in all)");
  reportedDrops_ = now;
  reportWait_ = 60;
}

// An OSC packet: a message, or a bundle ("#bundle", a time tag, then elements each preceded by its
// size, a multiple of 4 that must fit the packet). Bundles nest; the depth is bounded.
void VmcReceiver::HandlePacket(const uint8_t* data, size_t size, int depth) {
  // The eight bytes compared include the terminating NUL of "#bundle".
  if (size >= 8 && std::memcmp(data, "#bundle", 8) == 0) {
    if (size < 16 || depth >= kMaxBundleDepth) {
      ++dropped_;
      return;
    }
    // Starts behind the 8-byte time tag, which is not read: elements take effect on arrival. Those
    // before a malformed element have already been handled when the rest is dropped.
    for (size_t at = 16; at < size;) {
      if (size - at < 4) {
        ++dropped_;
        return;
      }
      const uint32_t length = ReadBigEndian32(data + at);
      at += 4;
      // Comparing with size - at cannot overflow, as at never exceeds size. In a 36-byte bundle
      // the first length is read at 16, leaving 16 bytes from 20 on, so a length of 16 fits and 20
      // does not.
      if (length == 0 || length % 4 != 0 || length > size - at) {
        ++dropped_;
        return;
      }
      HandlePacket(data + at, length, depth + 1);
      at += length;
    }
    return;
  }
  // The NUL must lie inside the packet because HandleMessage reads the address as a C string.
  if (size == 0 || data[0] != '/' || !std::memchr(data, 0, size)) {
    ++dropped_;
    return;
  }
  HandleMessage(reinterpret_cast<const char*>(data), data, size);
}

void VmcReceiver::HandleMessage(const char* path, const uint8_t* data, size_t size) {
  const std::string_view address(path);
  // Addresses are compared before liblo parses anything, so an unused message costs no parse and
  // counts as ignored even if its arguments are malformed.
  const bool bone = address == "/VMC/Ext/Bone/Pos", root = address == "/VMC/Ext/Root/Pos";
  const bool value = address == "/VMC/Ext/Blend/Val", apply = address == "/VMC/Ext/Blend/Apply";
  if (!bone && !root && !value && !apply) {
    ++ignored_;
    return;
  }
  int result = 0;
  // liblo checks the whole message: padding, type tags and that every argument fits.
  lo_message message = lo_message_deserialise(const_cast<uint8_t*>(data), size, &result);
  if (!message) {
    ++dropped_;
    return;
  }
  const char* types = lo_message_get_types(message);
  lo_arg** argv = lo_message_get_argv(message);
  const std::string_view typeText(types ? types : "");
  if (apply) {
    Apply();
  } else if (value) {
    // The type tags are checked before an argument is touched. Only the leading tags count, so
    // extra arguments are accepted.
    const float number = typeText.substr(0, 2) == "sf" ? FloatArg(argv[1]) : 0;
    if (typeText.substr(0, 2) != "sf" || !std::isfinite(number)) {
      ++dropped_;
    } else if (auto target = VmcBlendMap::Find(StringArg(argv[0]))) {
      const size_t i = static_cast<size_t>(*target);
      // Names sharing a target keep the largest value: mouthSmileLeft 0.3 and mouthSmileRight 0.6
      // give Happy 0.6. Without has_, a value from before the last Apply would join the maximum.
      pending_[i] = has_[i] ? std::max(pending_[i], number) : number;
      has_[i] = true;
    } else {
      ++ignored_;
    }
  } else if (typeText.substr(0, 8) != "sfffffff") {
    ++dropped_;
  } else {
    float v[7];
    for (int i = 0; i < 7; ++i) v[i] = FloatArg(argv[1 + i]);
    const glm::quat q(v[6], v[3], v[4], v[5]);  // w, x, y, z
    // A quaternion of almost zero length cannot be normalized. The root's rotation is not used, so
    // there only finite numbers are required.
    if (!Finite(v, 7) || (bone && glm::length(q) < 1e-6f)) {
      ++dropped_;
    } else if (root) {
      // Nothing is posted here; the offset stays in force for each later Head message until
      // another root message replaces it.
      rootPosition_ = {v[0], v[1], v[2]};
    } else if (std::string_view(StringArg(argv[0])) == "Head") {
      // The position posted is the root's, not the bone's own. A root at 0, 1.5, 0 gives
      // "pos:0,1.5,0;ang:" followed by the three wrapped angles.
      const glm::vec3 ang = engine::EulerFromQuat(glm::normalize(q));
      char text[160];
      char* out = text;
      char* end = text + sizeof text - 1;
      out = Append(out, end, "pos:");
      for (int i = 0; i < 3; ++i) out = Append(Append(out, end, i ? "," : ""), end, rootPosition_[i]);
      out = Append(out, end, ";ang:");
      for (int i = 0; i < 3; ++i) out = Append(Append(out, end, i ? "," : ""), end, engine::WrapAngle180(ang[i]));
      *out = 0;
      Post("SetTrackerTarget", text);
    }
  }
  lo_message_free(message);
}

// Posts the values gathered since the last Apply; targets that received none are left out.
void VmcReceiver::Apply() {
  static constexpr const char* kMouth[] = {"SetMouthWeight_A", "SetMouthWeight_I", "SetMouthWeight_U",
                                           "SetMouthWeight_E", "SetMouthWeight_O"};
  char text[64];
  auto has = [this](Target t) { return has_[static_cast<size_t>(t)]; };
  auto at = [this](Target t) { return pending_[static_cast<size_t>(t)]; };
  for (int i = 0; i < 5; ++i) {
    // Relies on A, I, U, E, O being consecutive in Target and in the same order as kMouth: i = 2
    // pairs U with SetMouthWeight_U.
    const Target t = static_cast<Target>(static_cast<int>(Target::A) + i);
    if (!has(t)) continue;
    *Append(text, text + sizeof text - 1, at(t)) = 0;
    Post(kMouth[i], text);
  }
  // Blink 1 is a closed eye, as the scene's eye values are. An eye without a new value keeps its last.
  if (has(Target::Blink) || has(Target::BlinkL) || has(Target::BlinkR)) {
    // Blink counts for both eyes and a one-sided value can only raise it: Blink 0.4 with Blink_L
    // 0.9 posts "0.9,0.4".
    const float both = has(Target::Blink) ? at(Target::Blink) : 0;
    if (has(Target::Blink) || has(Target::BlinkL)) blinkLeft_ = std::max(both, has(Target::BlinkL) ? at(Target::BlinkL) : 0);
    if (has(Target::Blink) || has(Target::BlinkR)) blinkRight_ = std::max(both, has(Target::BlinkR) ? at(Target::BlinkR) : 0);
    char* out = Append(text, text + sizeof text - 1, blinkLeft_);
    out = Append(Append(out, text + sizeof text - 1, ","), text + sizeof text - 1, blinkRight_);
    *out = 0;
    Post("SetEyeSync", text);
  }
  // An emotion is posted when it changes: happy or sad from a value of at least one half.
  if (has(Target::Happy) || has(Target::Sad) || has(Target::Normal)) {
    const float happy = has(Target::Happy) ? at(Target::Happy) : 0, sad = has(Target::Sad) ? at(Target::Sad) : 0;
    // Happy wins a tie. Happy 0.6 with sad 0.7 gives sad, and 0.4 with 0.3 gives normal. A missing
    // value counts as 0.
    const int emotion = happy >= 0.5f && happy >= sad ? 1 : sad >= 0.5f ? 2 : 0;
    // emotion_ starts at -1, so the first result is posted even when it is normal.
    if (emotion != emotion_) {
      static constexpr const char* kEmotion[] = {"normal", "happy", "sad"};
      Post("SetEmotion", kEmotion[emotion]);
      emotion_ = emotion;
    }
  }
  // Clearing the flags is enough, since pending_ is read only where has_ is set.
  has_.fill(false);
}

void VmcReceiver::Post(const char* method, const char* argument) {
  queue_.Post(SceneSetup::kManagerName, method, argument);
}

}  // namespace avs
