#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <lo/lo.h>

#include "avatar/Avatar.h"
#include "avatar/AvatarManager.h"
#include "engine/core/GameObject.h"
#include "engine/math/Euler.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "host/PostQueue.h"
#include "host/vmc/VmcReceiver.h"
#include "host/vmc/VmcSender.h"
#include "tests/support/CatalogueFixture.h"

extern char** environ;

namespace {

using avs::testing::SampleAvatarFixture;

// The example avatar with VMC in and out.
class VmcAvatarTest : public SampleAvatarFixture {
 protected:
  avs::Avatar& avatar() { return *manager.avatar()->current(); }

  // Every blend-shape weight of the avatar's meshes, added up.
  float FaceWeights() {
    float sum = 0;
    for (auto* r : avatar().gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
      for (int i = 0; r->sharedMesh && i < r->sharedMesh->blendShapeCount(); ++i) sum += r->GetBlendShapeWeight(i);
    return sum;
  }

  // The head bone's turn about y relative to the avatar, in degrees.
  float HeadYaw() {
    engine::Transform* head = avatar().transform().Find("root/hips/spine/spine_1/spine_2/neck/head");
    EXPECT_NE(head, nullptr);
    if (!head) return 0;
    return engine::WrapAngle180(engine::EulerFromQuat(glm::inverse(avatar().transform().rotation()) * head->rotation()).y);
  }

  // Frames with the posted calls run before each, as a host runs them.
  void HostFrames(int n) {
    for (int i = 0; i < n; ++i) {
      queue.Drain(player.scene());
      player.Step(1.0f / 60);
      if (sender) sender->Frame();
    }
  }

  void OscSend(int port, const std::string& args) {
    ASSERT_EQ(std::system(("oscsend 127.0.0.1 " + std::to_string(port) + " " + args).c_str()), 0) << args;
  }

  avs::PostQueue queue;
  std::unique_ptr<avs::VmcSender> sender;
};

int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(s);
  return ntohs(a.sin_port);
}

}  // namespace

TEST_F(VmcAvatarTest, OscsendTurnsTheHeadAndOpensTheMouth) {
  avs::VmcReceiver receiver(queue);
  auto started = receiver.Start("127.0.0.1", 0);
  ASSERT_TRUE(started) << started.error();
  Call("SetTrackerActive", "true");
  HostFrames(10);
  const float mouthBefore = FaceWeights();
  const float yawBefore = HeadYaw();
  // The head turned 30 degrees about y: the quaternion (0, sin 15, 0, cos 15).
  OscSend(receiver.port(), "/VMC/Ext/Bone/Pos sfffffff Head 0 0.08 0 0 0.258819 0 0.965926");
  OscSend(receiver.port(), "/VMC/Ext/Blend/Val sf A 1");
  OscSend(receiver.port(), "/VMC/Ext/Blend/Apply");
  auto await = [&receiver](uint64_t count) {
    for (int i = 0; i < 2000 && receiver.received() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(receiver.received(), count);
  };
  await(3);
  HostFrames(1);
  // Then a tracker's stream: the same pose once a frame for a second, from liblo in the test.
  lo_address to = lo_address_new("127.0.0.1", std::to_string(receiver.port()).c_str());
  for (int frame = 0; frame < 60; ++frame) {
    lo_send(to, "/VMC/Ext/Bone/Pos", "sfffffff", "Head", 0.0f, 0.08f, 0.0f, 0.0f, 0.258819f, 0.0f, 0.965926f);
    await(4 + frame);
    HostFrames(1);
  }
  lo_address_free(to);
  // The solver bends the neck and spine too, so the head's own turn is a good part of the 30 degrees.
  EXPECT_GT(HeadYaw() - yawBefore, 15);
  EXPECT_GT(FaceWeights(), mouthBefore + 10);  // weights are 0-100 on meshes
  EXPECT_EQ(receiver.dropped(), 0u);
}

TEST_F(VmcAvatarTest, OscdumpReceivesTheAvatarsBonesAndBlendValuesAtTheSetRate) {
  const int port = FreeLoopbackPort();
  const std::string dump = (cache.parent_path() / "oscdump.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, dump.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string portText = std::to_string(port);
  char* args[] = {const_cast<char*>("oscdump"), const_cast<char*>("-L"), const_cast<char*>(portText.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "oscdump", &actions, nullptr, args, environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  sender = std::make_unique<avs::VmcSender>();
  auto started = sender->Start("127.0.0.1:" + portText, 30, manager);
  ASSERT_TRUE(started) << started.error();
  Call("SetMouthWeight_A", "0.5");
  Call("SetEyeSync", "0.25,1");
  // oscdump needs a moment to listen; UDP sent before that is lost, so frames run until it prints.
  auto printed = [&dump] {
    std::ifstream in(dump);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  for (int i = 0; i < 400 && printed().find("/VMC/Ext/Blend/Apply") == std::string::npos; ++i) {
    HostFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The rate follows scene time: 60 frames of 1/60 s send 30 bundles.
  const uint64_t sentBefore = sender->sent();
  HostFrames(60);
  EXPECT_EQ(sender->sent() - sentBefore, 30u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);

  // Lines look like: <time tag> /VMC/Ext/Bone/Pos sfffffff "Head" 0.000000 0.080000 ...
  std::map<std::string, std::vector<float>> bones, blends;
  int ok = 0;
  std::istringstream lines(printed());
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string tag, path, types, name;
    in >> tag >> path >> types;
    if (path == "/VMC/Ext/OK") in >> ok;
    if (path != "/VMC/Ext/Bone/Pos" && path != "/VMC/Ext/Blend/Val") continue;
    in >> name;
    name = name.substr(1, name.size() - 2);
    std::vector<float> values;
    for (float v; in >> v;) values.push_back(v);
    (path == "/VMC/Ext/Bone/Pos" ? bones : blends)[name] = values;
  }
  EXPECT_EQ(ok, 1);
  // The avatar's humanoid map names the chest bones, whose transforms have names of their own.
  for (const char* bone : {"Hips", "Spine", "Chest", "UpperChest", "Neck", "Head", "LeftUpperArm", "RightHand", "LeftFoot"})
    EXPECT_TRUE(bones.count(bone)) << bone;
  ASSERT_EQ(bones["Head"].size(), 7u);
  engine::Transform* head = nullptr;
  for (auto* t : avatar().gameObject().GetComponentsInChildren<engine::Transform>(true))
    if (!head && t->gameObject().name() == "head") head = t;
  ASSERT_NE(head, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(bones["Head"][i], head->localPosition()[i], 1e-5);
  EXPECT_NEAR(bones["Head"][6], head->localRotation().w, 1e-5);
  EXPECT_EQ(blends["A"], std::vector<float>{0.5f});
  EXPECT_EQ(blends["I"], std::vector<float>{0.0f});
  EXPECT_EQ(blends["Blink_L"], std::vector<float>{0.25f});
  EXPECT_EQ(blends["Blink_R"], std::vector<float>{1.0f});
}
