/*
 * Publishes the avatar's pose and face as OSC bundles over UDP. Start parses the target and
 * subscribes to live eye and mouth input, whose latest values wait in small arrays. Frame then
 * paces sending by scene time, looks up the bones again when the avatar changes and has Send build
 * one bundle from the current transforms and those arrays. Until Start has succeeded, Frame does
 * nothing.
 */
#include "host/vmc/VmcSender.h"

#include <cctype>
#include <string>

#include <lo/lo.h>

#include "avatar/Avatar.h"
#include "avatar/AvatarManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/text/Text.h"
#include "scene/AvatarMessageHandler.h"
#include "scene/AvatarSceneManager.h"

namespace avs {
namespace {

// VMC names humanoid bones as VRM does, with a capital first letter ("Hips", "LeftUpperArm").
std::string VmcName(std::string_view vrmName) {
  // Turns "leftUpperArm" into "LeftUpperArm". The cast to unsigned char matters because toupper is
  // undefined for negative values.
  std::string name(vrmName);
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

// The order on the wire is x, y, z, w, with w last, unlike glm's constructor.
void AddPose(lo_message m, const glm::vec3& p, const glm::quat& q) {
  lo_message_add_float(m, p.x);
  lo_message_add_float(m, p.y);
  lo_message_add_float(m, p.z);
  lo_message_add_float(m, q.x);
  lo_message_add_float(m, q.y);
  lo_message_add_float(m, q.z);
  lo_message_add_float(m, q.w);
}

}  // namespace

VmcSender::~VmcSender() {
  if (address_) lo_address_free(address_);
}

engine::Result<void> VmcSender::Start(const std::string& target, double rate, AvatarSceneManager& manager) {
  const size_t colon = target.rfind(':');
  const auto port = colon == std::string::npos ? std::nullopt : engine::text::ParseInt(target.substr(colon + 1));
  if (colon == 0 || !port || *port <= 0 || *port > 65535 || !(rate > 0)) {
    return engine::Fail("VmcSender: expected host:port and a positive rate, got \"" + target + "\"");
  }
  if (address_) lo_address_free(address_);
  address_ = lo_address_new(target.substr(0, colon).c_str(), std::to_string(*port).c_str());
  if (!address_) {
    return engine::Fail("VmcSender: cannot use the address \"" + target + "\"");
  }
  // Kept as a plain pointer, so the manager must outlive the calls to Frame.
  manager_ = &manager;
  period_ = 1.0 / rate;
  // Drops the subscriptions of an earlier Start, so that input is not handled twice.
  subscriptions_.clear();
  if (auto* live = manager.gameObject().GetComponentInChildren<AvatarMessageHandler>(true)) {
    // The handlers capture this and write into its arrays; the class cannot be copied, so that
    // pointer stays right. Without a live input component the arrays stay as they are, zero at
    // first.
    subscriptions_.push_back(live->OnUpdateEyeOpen().Subscribe([this](const AvatarMessageHandler::EyeOpen& e) {
      blink_[0] = e.left;
      blink_[1] = e.right;
    }));
    subscriptions_.push_back(live->OnUpdateMouthWeight().Subscribe([this](const AvatarMessageHandler::MouthWeight& m) {
      static constexpr std::string_view kKeys = "aiueo";
      // The position in "aiueo" is the index into vowels_, so "u" sets element 2. A key that is
      // not one character long gives npos and is not looked up.
      const size_t i = m.key.size() == 1 ? kKeys.find(m.key[0]) : std::string_view::npos;
      if (i != std::string_view::npos) vowels_[i] = m.value;
      else if (m.key == "x") std::fill(std::begin(vowels_), std::end(vowels_), 0.0f);
    }));
  }
  return {};
}

void VmcSender::Frame() {
  if (!address_ || !manager_) return;
  const double now = manager_->scene().time().time();
  // Scene time, not the wall clock: the rate holds for virtual frames too. A small slack keeps a
  // 60-a-second rate from skipping frames of exactly 1/60 s through rounding.
  if (sent_ > 0 && now + 1e-6 < nextAt_) return;
  // Advancing from the planned time keeps the average rate. At 50 a second with 1/60 s frames, the
  // send due at 0.02 happens at 0.033 and the next is due at 0.04, not 0.053. After a gap of a
  // period or more it restarts from now, so missed sends are not made up in a burst.
  nextAt_ = (sent_ > 0 && now < nextAt_ + period_) ? nextAt_ + period_ : now + period_;
  Avatar* avatar = manager_->avatar() ? manager_->avatar()->current() : nullptr;
  // The search runs only when the avatar differs from the last one searched, not every frame.
  if (avatar && avatar != avatar_.get()) FindBones(*avatar);
  Send(avatar, now);
}

// The humanoid bones of the avatar: those its animator's humanoid map names, or, for an avatar
// without one, the transforms named like a VRM humanoid bone (ignoring case), the first found
// depth-first for each name.
void VmcSender::FindBones(Avatar& avatar) {
  avatar_ = engine::Ref<Avatar>(&avatar);
  bones_.clear();
  const engine::Animator* animator = avatar.animator();
  if (animator && animator->avatar) {
    const engine::HumanoidBoneMap::Bones found = animator->avatar->Resolve(avatar.transform());
    for (std::string_view bone : engine::HumanoidBoneMap::BoneNames())
      if (engine::Transform* t = found.Get(bone)) bones_.emplace_back(VmcName(bone), engine::Ref<engine::Transform>(t));
    // A map that resolves no bone falls through to the search by name.
    if (!bones_.empty()) return;
  }
  std::vector<engine::Transform*> stack{&avatar.transform()};
  while (!stack.empty()) {
    engine::Transform* t = stack.back();
    stack.pop_back();
    const std::string& name = t->gameObject().name();
    for (std::string_view bone : engine::HumanoidBoneMap::BoneNames()) {
      if (!engine::text::EqualsIgnoreCase(bone, name)) continue;
      const std::string vmc = VmcName(bone);
      bool known = false;
      // The first transform found for a name keeps it; a later one with the same name is passed
      // over.
      for (const auto& b : bones_) known = known || b.first == vmc;
      if (!known) bones_.emplace_back(vmc, engine::Ref<engine::Transform>(t));
      break;
    }
    // Children are pushed in reverse so that the first child is popped first, which gives the
    // depth-first order.
    for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
  }
}

void VmcSender::Send(Avatar* avatar, double time) {
  // Messages added to the bundle are not freed one by one; the recursive free at the end releases
  // them with it.
  lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
  lo_message ok = lo_message_new();
  lo_message_add_int32(ok, avatar ? 1 : 0);
  lo_bundle_add_message(bundle, "/VMC/Ext/OK", ok);
  lo_message t = lo_message_new();
  lo_message_add_float(t, static_cast<float>(time));
  lo_bundle_add_message(bundle, "/VMC/Ext/T", t);
  if (avatar) {
    lo_message root = lo_message_new();
    lo_message_add_string(root, "root");
    // The root goes out in world space while the bones below are local to their parents.
    AddPose(root, avatar->transform().position(), avatar->transform().rotation());
    lo_bundle_add_message(bundle, "/VMC/Ext/Root/Pos", root);
    for (const auto& [name, bone] : bones_) {
      engine::Transform* b = bone.get();
      // A bone whose reference no longer yields a transform is left out; the others are still
      // sent.
      if (!b) continue;
      lo_message m = lo_message_new();
      lo_message_add_string(m, name.c_str());
      AddPose(m, b->localPosition(), b->localRotation());
      lo_bundle_add_message(bundle, "/VMC/Ext/Bone/Pos", m);
    }
    static constexpr const char* kBlend[] = {"A", "I", "U", "E", "O", "Blink_L", "Blink_R"};
    // Indices 0 to 4 read the vowels, 5 and 6 the left and right blink, matching the order of
    // kBlend.
    for (int i = 0; i < 7; ++i) {
      lo_message m = lo_message_new();
      lo_message_add_string(m, kBlend[i]);
      lo_message_add_float(m, i < 5 ? vowels_[i] : blink_[i - 5]);
      lo_bundle_add_message(bundle, "/VMC/Ext/Blend/Val", m);
    }
    lo_bundle_add_message(bundle, "/VMC/Ext/Blend/Apply", lo_message_new());
  }
  // UDP: a receiver that is not there is no error of ours.
  lo_send_bundle(address_, bundle);
  lo_bundle_free_recursive(bundle);
  // Counts bundles handed to liblo, whether or not they arrive. A nonzero count also makes Frame
  // start to hold the rate.
  ++sent_;
}

}  // namespace avs
