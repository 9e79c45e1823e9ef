#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <glm/trigonometric.hpp>
#include <lo/lo.h>

#include "host/PostQueue.h"
#include "host/vmc/VmcReceiver.h"

namespace {

// A receiver on a free loopback port whose posted calls the test reads as "Method argument" lines.
class VmcReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = receiver.Start("127.0.0.1", 0);
    ASSERT_TRUE(started) << started.error();
    port = std::to_string(receiver.port());
  }

  // Waits until the receiver has handled `count` datagrams in all (it runs on its own thread), then
  // returns the calls posted since the last look.
  std::vector<std::string> Posted(uint64_t count) {
    for (int i = 0; i < 2000 && receiver.received() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(receiver.received(), count);
    std::vector<std::string> calls;
    queue.Drain([&calls](std::string_view object, std::string_view method, const char* argument) {
      EXPECT_EQ(object, "AvatarSceneManager");
      calls.push_back(std::string(method) + (argument ? " " + std::string(argument) : ""));
    });
    return calls;
  }

  // liblo's own command-line sender, as an independent client.
  void OscSend(const std::string& args) {
    ASSERT_EQ(std::system(("oscsend 127.0.0.1 " + port + " " + args).c_str()), 0) << args;
  }

  void SendRaw(const void* data, size_t size) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(receiver.port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::sendto(s, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), static_cast<ssize_t>(size));
    ::close(s);
  }

  avs::PostQueue queue;
  avs::VmcReceiver receiver{queue};
  std::string port;
};

}  // namespace

TEST_F(VmcReceiverTest, BlendValuesFromOscsendTakeEffectAtApplyThroughTheLiveInputCommands) {
  struct Case {
    std::vector<std::string> messages;  // oscsend arguments, the last one /VMC/Ext/Blend/Apply
    std::vector<std::string> posted;
  };
  const std::vector<Case> cases = {
      // VRM vowels; ARKit's jawOpen also drives "a" and the larger value wins.
      {{"/VMC/Ext/Blend/Val sf A 0.25", "/VMC/Ext/Blend/Val sf jawOpen 0.75", "/VMC/Ext/Blend/Val sf O 0.5",
        "/VMC/Ext/Blend/Apply"},
       {"SetMouthWeight_A 0.75", "SetMouthWeight_O 0.5"}},
      // Names in any case; one eye's value keeps the other eye's last one. Blink 1 is closed.
      {{"/VMC/Ext/Blend/Val sf EYEBLINKLEFT 1", "/VMC/Ext/Blend/Apply"}, {"SetEyeSync 1,0"}},
      {{"/VMC/Ext/Blend/Val sf blink_r 0.5", "/VMC/Ext/Blend/Apply"}, {"SetEyeSync 1,0.5"}},
      {{"/VMC/Ext/Blend/Val sf Blink 0.125", "/VMC/Ext/Blend/Apply"}, {"SetEyeSync 0.125,0.125"}},
      // Emotions go out when they change only.
      {{"/VMC/Ext/Blend/Val sf mouthSmileRight 0.8", "/VMC/Ext/Blend/Apply"}, {"SetEmotion happy"}},
      {{"/VMC/Ext/Blend/Val sf Joy 1", "/VMC/Ext/Blend/Apply"}, {}},
      {{"/VMC/Ext/Blend/Val sf Sorrow 0.6", "/VMC/Ext/Blend/Val sf Joy 0.2", "/VMC/Ext/Blend/Apply"}, {"SetEmotion sad"}},
      {{"/VMC/Ext/Blend/Val sf Neutral 1", "/VMC/Ext/Blend/Apply"}, {"SetEmotion normal"}},
      // Values wait for Apply; known names without a use and unknown names change nothing.
      {{"/VMC/Ext/Blend/Val sf U 0.5"}, {}},
      {{"/VMC/Ext/Blend/Val sf browInnerUp 1", "/VMC/Ext/Blend/Val sf NoSuchShape 1", "/VMC/Ext/Blend/Apply"},
       {"SetMouthWeight_U 0.5"}},
      {{"/VMC/Ext/Blend/Apply"}, {}},
  };
  uint64_t sent = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    for (const auto& m : cases[i].messages) OscSend(m);
    sent += cases[i].messages.size();
    EXPECT_EQ(Posted(sent), cases[i].posted) << "case " << i;
  }
  EXPECT_EQ(receiver.dropped(), 0u);
  EXPECT_EQ(receiver.ignored(), 1u);  // NoSuchShape
}

TEST_F(VmcReceiverTest, ABundleFromALibloSenderGivesTheHeadPoseAndItsBlendValues) {
  lo_address to = lo_address_new("127.0.0.1", port.c_str());
  lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
  lo_message root = lo_message_new();
  lo_message_add(root, "sfffffff", "root", 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  lo_bundle_add_message(bundle, "/VMC/Ext/Root/Pos", root);
  // The head turned 30 degrees about y (left-handed, y up, as VMC and the scene are).
  const float s = std::sin(glm::radians(15.0f)), c = std::cos(glm::radians(15.0f));
  lo_message head = lo_message_new();
  lo_message_add(head, "sfffffff", "Head", 0.0f, 0.08f, 0.0f, 0.0f, s, 0.0f, c);
  lo_bundle_add_message(bundle, "/VMC/Ext/Bone/Pos", head);
  lo_message neck = lo_message_new();
  lo_message_add(neck, "sfffffff", "Neck", 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  lo_bundle_add_message(bundle, "/VMC/Ext/Bone/Pos", neck);
  lo_message a = lo_message_new();
  lo_message_add(a, "sf", "A", 0.5f);
  lo_bundle_add_message(bundle, "/VMC/Ext/Blend/Val", a);
  lo_message cam = lo_message_new();
  lo_message_add(cam, "sfffffff", "Camera", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  lo_bundle_add_message(bundle, "/VMC/Ext/Cam", cam);
  lo_bundle_add_message(bundle, "/VMC/Ext/Blend/Apply", lo_message_new());
  ASSERT_GT(lo_send_bundle(to, bundle), 0);
  lo_bundle_free_recursive(bundle);
  lo_address_free(to);

  const auto calls = Posted(1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "SetMouthWeight_A 0.5");
  // The numbers of "SetTrackerTarget pos:x,y,z;ang:x,y,z", read without the locale.
  ASSERT_EQ(calls[0].rfind("SetTrackerTarget pos:", 0), 0u) << calls[0];
  float numbers[6];
  const char* at = calls[0].c_str() + std::strlen("SetTrackerTarget pos:");
  const char* end = calls[0].c_str() + calls[0].size();
  for (int i = 0; i < 6; ++i) {
    auto r = std::from_chars(at, end, numbers[i]);
    ASSERT_EQ(r.ec, std::errc()) << calls[0];
    at = r.ptr + (i == 2 ? std::strlen(";ang:") : 1);
  }
  const float* pos = numbers;
  const float* ang = numbers + 3;
  EXPECT_FLOAT_EQ(pos[0], 0.05f);
  EXPECT_NEAR(ang[0], 0, 1e-3);
  EXPECT_NEAR(ang[1], 30, 1e-3);
  EXPECT_NEAR(ang[2], 0, 1e-3);
  EXPECT_EQ(receiver.ignored(), 1u);  // the camera
  EXPECT_EQ(receiver.dropped(), 0u);
}

TEST_F(VmcReceiverTest, JunkDatagramsAreDroppedAndCountedAndTheNextMessageStillWorks) {
  auto message = [](const char* path, const char* types, auto... args) {
    lo_message m = lo_message_new();
    lo_message_add(m, types, args...);
    size_t size = 0;
    void* data = lo_message_serialise(m, path, nullptr, &size);
    std::string bytes(static_cast<const char*>(data), size);
    std::free(data);
    lo_message_free(m);
    return bytes;
  };
  auto be32 = [](uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return std::string(b, 4);
  };
  const std::string good = message("/VMC/Ext/Blend/Val", "sf", "A", 0.5f);
  const std::string bundleHead = std::string("#bundle\0", 8) + std::string(8, '\0');
  std::vector<std::string> junk = {
      std::string(),
      "hello",
      std::string("/VMC/Ext/Blend/Val"),                                   // no terminator, no type tags
      good.substr(0, good.size() - 4),                                      // the float cut off
      message("/VMC/Ext/Blend/Val", "ii", 1, 2),                            // wrong types
      message("/VMC/Ext/Blend/Val", "sf", "A", std::nanf("")),              // not finite
      message("/VMC/Ext/Bone/Pos", "sfff", "Head", 1.0f, 2.0f, 3.0f),       // too few numbers
      message("/VMC/Ext/Bone/Pos", "sfffffff", "Head", 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f),  // no rotation
      message("/VMC/Ext/Root/Pos", "sfffffff", "root", INFINITY, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f),
      bundleHead.substr(0, 12),                                             // a bundle without its time tag
      bundleHead + be32(1000) + good,                                       // an element longer than the packet
      bundleHead + be32(6) + good,                                          // a length not a multiple of 4
      bundleHead + be32(static_cast<uint32_t>(good.size())) + good + "xy",  // trailing bytes
  };
  std::string nested = good;
  for (int i = 0; i < 20; ++i) nested = bundleHead + be32(static_cast<uint32_t>(nested.size())) + nested;
  junk.push_back(nested);  // nested deeper than any sender needs
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    std::string bytes = i % 2 ? good : bundleHead + be32(static_cast<uint32_t>(good.size())) + good;
    for (int flips = 0; flips < 3; ++flips) bytes[random() % bytes.size()] = static_cast<char>(random());
    bytes.resize(random() % (bytes.size() + 1));
    junk.push_back(bytes);
  }
  for (const auto& bytes : junk) SendRaw(bytes.data(), bytes.size());
  Posted(junk.size());  // whatever of the mutated packets still parsed may post
  // Every hand-made packet above is dropped; the mutated ones are dropped or parse.
  EXPECT_GE(receiver.dropped(), 14u);
  // An Apply first takes whatever the mutated packets left pending.
  const std::string apply = message("/VMC/Ext/Blend/Apply", "");
  SendRaw(apply.data(), apply.size());
  Posted(junk.size() + 1);
  SendRaw(good.data(), good.size());
  SendRaw(apply.data(), apply.size());
  EXPECT_EQ(Posted(junk.size() + 3), std::vector<std::string>{"SetMouthWeight_A 0.5"});
}

TEST(VmcReceiver, RefusesAddressesItCannotListenOn) {
  avs::PostQueue queue;
  avs::VmcReceiver receiver(queue);
  auto named = receiver.Start("not-an-address", 0);
  EXPECT_FALSE(named);
  EXPECT_NE(named.error().find("not a numeric IP address"), std::string::npos);
  EXPECT_FALSE(receiver.Start("127.0.0.1", 70000));
  auto started = receiver.Start("127.0.0.1", 0);
  ASSERT_TRUE(started) << started.error();
  avs::VmcReceiver second(queue);
  auto taken = second.Start("127.0.0.1", receiver.port());  // the port is taken
  EXPECT_FALSE(taken);
  EXPECT_NE(taken.error().find("cannot listen"), std::string::npos);
}
