/*
 * Generates the sample avatars' motions as data: keyframed clips, the animator controllers that
 * play them, two hand props, and the play and persona tables that tie controllers to idle clips.
 * Poses are maps from bone to rotation; Clips arranges them in time and ClipJson turns them into
 * curves. Controllers, tables and garments refer to clips by file name only, so a renamed clip
 * must be renamed in each of them. Add puts clips, controllers and props in the "common" bundle,
 * which the play and persona bundles depend on. AvatarModel and Garment instead add components to
 * the root of a part's model.
 */
#include "tools/avatar-sample-catalogue/MotionContent.h"

#include <map>

#include <glm/gtx/quaternion.hpp>

#include "common/AnimationClipOverrider.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/content/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/Euler.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "motion/AvatarAnimatorController.h"
#include "motion/Microphone.h"
#include "motion/Smartphone.h"
#include "tools/avatar-sample-catalogue/MaterialKit.h"
#include "tools/avatar-sample-catalogue/MeshBuilder.h"
#include "tools/avatar-sample-catalogue/TextureKit.h"

namespace avs {

namespace {

using Json = nlohmann::json;
using glm::quat;
using glm::vec3;

// The female skeleton's leg (upper plus lower), the unit of hips offsets.
constexpr float kLegLength = 0.76f;

// ---- poses: bone rotations relative to rest (rest is the T-pose, every bone unrotated)

using Pose = std::map<std::string, quat>;

// The shortest turn from one direction to the other. The inputs need not be unit length, but
// neither may be zero.
quat Turn(vec3 from, vec3 to) { return glm::rotation(glm::normalize(from), glm::normalize(to)); }
quat Euler(float x, float y, float z) { return engine::QuatFromEuler({x, y, z}); }

// An arm pointing its upper and lower segments along two model-space directions. `side` -1 for
// the left arm (which rests along -x), +1 for the right.
void Arm(Pose& p, int side, vec3 upper, vec3 lower) {
  const std::string s = side < 0 ? "left" : "right";
  const vec3 rest(float(side), 0, 0);
  // The lower arm inherits the upper arm's rotation, so that rotation is undone first and `lower`
  // can be given in model space. This is exact only while the bones above the arm are unrotated; a
  // turned spine or chest carries the whole arm with it.
  const quat u = Turn(rest, upper);
  p[s + "UpperArm"] = u;
  p[s + "LowerArm"] = glm::inverse(u) * Turn(rest, lower);
}
// Flips x only, which turns a direction for the right arm into the matching one for the left.
vec3 Mirror(vec3 v) { return {-v.x, v.y, v.z}; }
void Arms(Pose& p, vec3 upperRight, vec3 lowerRight) {
  Arm(p, 1, upperRight, lowerRight);
  Arm(p, -1, Mirror(upperRight), Mirror(lowerRight));
}

// The forearms of the holding poses (the hands follow them): the props are placed for these.
const vec3 kPhoneLeftLower{0.35f, 0.55f, 0.8f};
// Given for the right arm. Props mirrors it, because the phone hangs from the left hand in
// landscape too.
const vec3 kPadRightLower{-0.45f, 0.3f, 0.85f};
const vec3 kMicRightLower{-0.35f, 0.85f, 0.4f};

Pose Idle(char gender, float breath) {
  Pose p;
  // The male's arms hang further out, about 21 degrees from vertical against 16 for the female.
  const float out = gender == 'm' ? 0.38f : 0.28f;
  Arms(p, {out, -1, 0.05f}, {0.15f, -1, 0.25f});
  // `breath` runs from 0, the neutral pose, to 1, the full breath. The head turns the opposite way
  // to the chest, which offsets part of the chest's tilt.
  p["chest"] = Euler(-2.5f * breath, 0, 0);
  p["upperChest"] = Euler(-1.5f * breath, 0, 0);
  p["head"] = Euler(1.5f * breath, 0, 0);
  return p;
}

// ---- clips

struct Clip {
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<std::pair<float, Pose>> keys;
  std::vector<std::pair<float, float>> hips;  // time, height offset (in legs)
  std::vector<std::pair<float, std::string>> events;  // MotionEvent commands
};

Json ClipJson(const Clip& c) {
  // Every bone any key names gets a curve over every key (a key without it holds rest).
  std::map<std::string, int> bones;
  // Collects the union of bones over all keys; the map also gives the curves a fixed, sorted
  // order.
  for (const auto& [t, pose] : c.keys)
    for (const auto& [bone, q] : pose) bones[bone] = 0;
  Json curves = Json::array();
  for (const auto& [bone, unused] : bones) {
    Json times = Json::array(), values = Json::array();
    for (const auto& [t, pose] : c.keys) {
      auto it = pose.find(bone);
      // A missing bone falls back to the unrotated T-pose, not to the idle. A key that leaves out
      // the arms would swing them out sideways, which is why most motions start from a copy of the
      // idle pose. The constructor takes w first, whereas the values are written x, y, z, w.
      const quat q = it == pose.end() ? quat(1, 0, 0, 0) : glm::normalize(it->second);
      times.push_back(t);
      for (float v : {q.x, q.y, q.z, q.w}) values.push_back(v);
    }
    curves.push_back({{"target", bone}, {"property", 0}, {"times", times}, {"values", values}});
  }
  if (!c.hips.empty()) {
    Json times = Json::array(), values = Json::array();
    for (const auto& [t, h] : c.hips) {
      times.push_back(t);
      // Offsets are stored in leg lengths and scaled here: a hop of 0.08 becomes 0.08 * 0.76,
      // about 0.061. The clip also carries the leg length it was made with.
      for (float v : {0.0f, h * kLegLength, 0.0f}) values.push_back(v);
    }
    curves.push_back({{"target", "hips"}, {"property", 1}, {"times", times}, {"values", values}});
  }
  Json events = Json::array();
  for (const auto& [t, command] : c.events)
    events.push_back({{"time", t}, {"functionName", "MotionEvent"}, {"stringParameter", command}});
  return {{"type", "AnimationClip"},
          {"fields", {{"length", c.length}, {"loop", c.loop}, {"humanoid", true}, {"legLength", kLegLength},
                      {"curves", curves}, {"events", events}}}};
}

Clip Looping(const std::string& name, float length, const std::vector<Pose>& poses) {
  Clip c{name, length, true};
  // Spreads the poses from time 0 to the full length, so three poses over 4 seconds land at 0, 2
  // and 4. At least two are needed, since the spacing divides by their count less one. Callers
  // repeat the first pose at the end so that the loop closes without a jump.
  for (size_t i = 0; i < poses.size(); ++i) c.keys.push_back({length * float(i) / float(poses.size() - 1), poses[i]});
  return c;
}

Clip IdleClip(const std::string& name, char gender, const std::function<void(Pose&)>& style) {
  std::vector<Pose> poses;
  // In, out and back to the start. `style` runs after the breathing pose is made, so whatever it
  // sets replaces the breathing on that bone.
  for (float breath : {0.0f, 1.0f, 0.0f}) {
    Pose p = Idle(gender, breath);
    style(p);
    poses.push_back(p);
  }
  Clip c = Looping(name, 4, poses);
  // The hips rise slightly with the full breath, at the same time as the middle pose.
  c.hips = {{0, 0}, {2, 0.004f}, {4, 0}};
  return c;
}

// A motion: from the idle pose through `poses` (evenly spaced) and back.
Clip Motion(const std::string& name, float length, const std::vector<Pose>& poses) {
  Clip c{name, length, false};
  // Both genders share these clips, so a male avatar also starts and ends them in the female idle
  // pose; the transitions blend over the difference.
  const Pose rest = Idle('f', 0);
  c.keys.push_back({0, rest});
  for (size_t i = 0; i < poses.size(); ++i)
    c.keys.push_back({length * float(i + 1) / float(poses.size() + 1), poses[i]});
  c.keys.push_back({length, rest});
  return c;
}

Pose With(Pose base, const Pose& over) {
  // Entries in `over` win and other bones keep the base's rotation. `base` is taken by value, so
  // the caller's pose is unchanged.
  for (const auto& [k, v] : over) base[k] = v;
  return base;
}

Pose Fingers(float curl) {
  Pose p;
  for (const char* side : {"left", "right"}) {
    const float x = std::string(side) == "left" ? -1.0f : 1.0f;
    // Bends from the finger's resting direction down towards -y. Both joints get the same turn and
    // the second inherits the first, so a curl of 70 leaves the fingertip 140 degrees from rest.
    // Thumbs and the last joints are not posed.
    const quat bend = Turn(vec3(x, 0, 0), vec3(x * std::cos(glm::radians(curl)), -std::sin(glm::radians(curl)), 0));
    for (const char* f : {"Index", "Middle", "Ring", "Little"})
      for (const char* j : {"Proximal", "Intermediate"}) p[std::string(side) + f + j] = bend;
  }
  return p;
}

std::vector<Clip> Clips() {
  std::vector<Clip> clips;
  const Pose rest = Idle('f', 0);
  auto none = [](Pose&) {};
  clips.push_back(IdleClip("f_idle", 'f', none));
  clips.push_back(IdleClip("m_idle", 'm', none));
  // Only the left arm, spine and head are fixed here, so chest and upperChest keep breathing and
  // the right arm hangs as in the plain idle.
  clips.push_back(IdleClip("f_idle_cool", 'f', [](Pose& p) {
    Arm(p, -1, {-0.7f, -0.6f, -0.25f}, {0.55f, -0.2f, 0.35f});  // hand on the hip
    p["spine"] = Euler(0, 0, 3);
    p["head"] = Euler(-3, 8, -4);
  }));
  clips.push_back(IdleClip("f_idle_boyish", 'f', [](Pose& p) {
    Arms(p, {0.55f, -1, 0}, {0.4f, -1, 0.1f});
    p["head"] = Euler(0, -6, 5);
  }));
  clips.push_back(IdleClip("m_idle_cool", 'm', [](Pose& p) {
    Arms(p, {0.35f, -1, -0.2f}, {-0.3f, -0.6f, -0.5f});  // hands behind the back
    p["head"] = Euler(-4, 0, 0);
  }));
  // No controller or persona in this code uses this clip; Garment asks for it by name in place of
  // the "idle" clip.
  clips.push_back(IdleClip("f_idle_skirt", 'f', [](Pose& p) {
    Arms(p, {0.15f, -1, 0.2f}, {-0.25f, -0.8f, 0.6f});  // hands together over the skirt
  }));

  Clip wave = Motion("wave", 2.0f, {});
  // The keys Motion made are thrown away because the wave isn't evenly spaced: it takes 0.4
  // seconds to raise the arm and then swings every 0.3.
  wave.keys.clear();
  Pose up = rest, left = rest, right = rest;
  Arm(up, 1, {1, 0.35f, 0.1f}, {0.2f, 1, 0.15f});
  Arm(left, 1, {1, 0.35f, 0.1f}, {-0.25f, 1, 0.15f});
  Arm(right, 1, {1, 0.35f, 0.1f}, {0.6f, 1, 0.15f});
  wave.keys = {{0, rest}, {0.4f, up}, {0.7f, left}, {1.0f, right}, {1.3f, left}, {1.6f, up}, {2.0f, rest}};
  clips.push_back(wave);

  Pose bye = With(up, {}), byeL = With(left, {});
  // The left arm joins in. In byeL the left hand leans outwards while the right leans inwards, so
  // both hands sway towards the same side.
  Arm(bye, -1, Mirror({1, 0.35f, 0.1f}), Mirror({0.2f, 1, 0.15f}));
  Arm(byeL, -1, Mirror({1, 0.35f, 0.1f}), Mirror({0.6f, 1, 0.15f}));
  // Five poses over 2.4 seconds come 0.4 seconds apart.
  Clip goodbye = Motion("goodbye", 2.4f, {bye, byeL, bye, byeL, bye});
  goodbye.events = {{0.1f, "Happy,1,1,Happy,i,0.3,false"}};
  clips.push_back(goodbye);

  clips.push_back(Motion("nod", 1.2f, {With(rest, {{"head", Euler(18, 0, 0)}}), With(rest, {{"head", Euler(-3, 0, 0)}}),
                                       With(rest, {{"head", Euler(18, 0, 0)}})}));
  // The bends add up along the chain: 18 + 14 + 8 + 10 tips the head 50 degrees in all.
  Pose bow = With(rest, {{"spine", Euler(18, 0, 0)}, {"chest", Euler(14, 0, 0)}, {"upperChest", Euler(8, 0, 0)},
                         {"head", Euler(10, 0, 0)}});
  // Giving the same pose twice holds it, here from 0.67 to 1.33 seconds.
  clips.push_back(Motion("bow", 2.0f, {bow, bow}));

  Pose surprise = With(rest, {{"head", Euler(-10, 0, 0)}, {"upperChest", Euler(-6, 0, 0)}});
  Arms(surprise, {0.7f, -0.3f, 0.5f}, {0.2f, 0.9f, 0.4f});
  Clip surprised = Motion("surprise", 1.6f, {surprise, surprise});
  surprised.events = {{0.05f, "Normal,0,0,Normal,o,1,false"}, {1.0f, "Normal,0,0,Normal,o,0.6,false"}};
  clips.push_back(surprised);

  Pose sweet = With(rest, {{"head", Euler(0, 0, 12)}, {"neck", Euler(0, 0, 4)}});
  Arms(sweet, {0.3f, -0.8f, 0.5f}, {-0.5f, 0.25f, 0.8f});
  Clip sweetly = Motion("sweet", 2.0f, {sweet, sweet});
  sweetly.events = {{0.05f, "Happy,1,1,Happy,i,0.4,false"}};
  clips.push_back(sweetly);

  Pose cheer = rest;
  Arms(cheer, {0.6f, 0.8f, 0}, {0.3f, 1, 0});
  Clip excite = Motion("excite", 1.6f, {cheer, cheer, cheer});
  // Two hops, at their highest at 0.4 and 1.2 seconds and back on the ground in between and at the
  // end.
  excite.hips = {{0, 0}, {0.4f, 0.08f}, {0.8f, 0}, {1.2f, 0.08f}, {1.6f, 0}};
  excite.events = {{0.05f, "Happy,0,0,Happy,a,0.8,false"}};
  clips.push_back(excite);

  Pose v = rest, hip = rest, peace = rest;
  Arms(v, {0.6f, 0.8f, 0.1f}, {0.5f, 0.9f, 0.1f});
  Arm(hip, -1, {-0.7f, -0.6f, -0.25f}, {0.55f, -0.2f, 0.35f});
  Arm(hip, 1, {1, 0.1f, 0.9f}, {0.3f, 0.1f, 1});
  Arm(peace, 1, {0.4f, -0.7f, 0.4f}, {-0.3f, 0.95f, 0.3f});
  peace["head"] = Euler(0, 0, -8);
  // Two equal keys make a still pose, the fewest Looping accepts. The names must fit the
  // "pose_%03d" pattern that Controller builds.
  clips.push_back(Looping("pose_001", 2, {v, v}));
  clips.push_back(Looping("pose_002", 2, {hip, hip}));
  clips.push_back(Looping("pose_003", 2, {peace, peace}));

  Pose phone = With(rest, {{"head", Euler(16, 0, 0)}, {"neck", Euler(6, 0, 0)}});
  // The forearm uses the same constant Props reads when it angles the phone, so changing the
  // constant moves arm and phone together. A direction written out here would leave the phone
  // tilted wrongly.
  Arm(phone, -1, {-0.2f, -0.9f, 0.35f}, kPhoneLeftLower);
  Arm(phone, 1, {0.2f, -0.9f, 0.35f}, {-0.5f, 0.45f, 0.75f});
  Pose phone2 = phone;
  phone2["head"] = Euler(14, 2, 0);
  clips.push_back(Looping("game_single", 3, {phone, phone2, phone}));
  Pose pad = With(rest, {{"head", Euler(14, 0, 0)}});
  // Both hands hold the pad symmetrically; Arms mirrors the constant for the left side.
  Arms(pad, {0.25f, -0.9f, 0.35f}, kPadRightLower);
  clips.push_back(Looping("game_double", 3, {pad, With(pad, {{"head", Euler(12, 0, 0)}}), pad}));
  Pose mic = Idle('f', 0);
  Arm(mic, 1, {0.25f, -0.9f, 0.3f}, kMicRightLower);
  Pose mic2 = With(mic, {{"head", Euler(-4, 0, 3)}});
  clips.push_back(Looping("singaro", 2, {mic, mic2, mic}));
  clips.push_back(Looping("photobooth_adhoc", 2, {rest, rest}));
  // The head turns furthest in the middle and is back at rest at both ends, so the Look state can
  // blend in and out smoothly.
  clips.push_back(Looping("look_left", 2, {rest, With(rest, {{"head", Euler(0, -25, 0)}}), rest}));
  clips.push_back(Looping("look_right", 2, {rest, With(rest, {{"head", Euler(0, 25, 0)}}), rest}));
  // These clips key finger joints only and run on the controller's second layer, over whatever the
  // base layer plays.
  clips.push_back(Looping("fingers_relaxed", 2, {Fingers(12), Fingers(18), Fingers(12)}));
  clips.push_back(Looping("fingers_grip", 2, {Fingers(70), Fingers(70)}));
  return clips;
}

// ---- controllers

struct MotionState {
  const char* state;
  const char* trigger;
  const char* clip;
  bool facial;  // an AutoFacialMotion: blink and lip sync stop for its length
};
// Each row yields a trigger parameter, a state and a transition from any state, so a new motion
// needs a row here and a clip of that name in Clips. The rows marked facial are those whose clips
// carry MotionEvent commands.
const MotionState kMotions[] = {{"Wave", "Wave_Start", "wave", false},          {"Goodbye", "Goodbye_Start", "goodbye", true},
                           {"Nod", "Nod_Start", "nod", false},             {"Bow", "Bow_Start", "bow", false},
                           {"Surprise", "Surprise_Start", "surprise", true}, {"Sweet", "Sweet_Start", "sweet", true},
                           {"Excite", "Excite_Start", "excite", true}};

Json Data(const std::string& entry) { return {{"data", entry}}; }
Json Condition(const std::string& parameter, int mode, float threshold = 0) {
  return {{"parameter", parameter}, {"mode", mode}, {"threshold", threshold}};
}
Json Transition(const std::string& to, float duration, Json conditions = Json::array()) {
  return {{"to", to}, {"duration", duration}, {"conditions", std::move(conditions)}};
}
// Leaves when the clip has played through once, without any parameter being set.
Json ExitTransition(float duration) {
  Json t = Transition("", duration);
  t["hasExitTime"] = true;
  t["exitTime"] = 1;
  return t;
}
Json State(const std::string& name, const std::string& clip, Json transitions = Json::array(), Json behaviours = Json::array()) {
  return {{"name", name}, {"motion", {{"clip", Data(clip + ".json")}}}, {"transitions", std::move(transitions)},
          {"behaviours", std::move(behaviours)}, {"speedParameter", "Speed"}};
}

// A controller: its idle (the play mode's hold), every motion from any state, the numbered poses,
// the emotion states; a second layer for the fingers.
Json Controller(const std::string& idleClip, bool grip, bool stand) {
  Json params = Json::array();
  // Names used by the conditions and behaviours further down are declared here, so a new trigger
  // or number has to be added in both places.
  for (const MotionState& m : kMotions) params.push_back({{"name", m.trigger}, {"type", 9}});
  for (const char* t : {"Pose_Start", "Pose_Reset", "Emotion_Start"}) params.push_back({{"name", t}, {"type", 9}});
  for (const char* i : {"Pose", "Emotion", "random", "idle_variation"}) params.push_back({{"name", i}, {"type", 3}});
  params.push_back({{"name", "Speed"}, {"type", 1}, {"defaultFloat", 1}});

  Json states = Json::array(), any = Json::array();
  Json idleBehaviours = Json::array();
  Json idleTransitions = Json::array();
  if (stand) {
    // Now and then the idle looks around, to one side or the other.
    idleBehaviours.push_back({{"type", "TimeElapsedMotion"},
                              {"fields", {{"target", "idle_variation"}, {"output", 1}, {"minTime", 8}, {"maxTime", 14}}}});
    // The value 1 is the `output` given to the behaviour above; the two must stay equal for the
    // look to start.
    idleTransitions.push_back(Transition("Look", 0.4f, Json::array({Condition("idle_variation", 6, 1)})));
  }
  Json idle = State("Idle", idleClip, idleTransitions, idleBehaviours);
  // The idle keeps its own pace, while motions and poses follow the Speed parameter, which
  // defaults to 1. Look is written out by hand and doesn't follow it either.
  idle.erase("speedParameter");
  states.push_back(idle);
  if (stand) {
    // One state serves both sides: "random" picks between the two clips at thresholds 0 and 1, and
    // the raffle weights them equally.
    Json look = {{"name", "Look"},
                 {"motion", {{"blendParameter", "random"},
                             {"children", Json::array({{{"threshold", 0}, {"clip", Data("look_left.json")}},
                                                       {{"threshold", 1}, {"clip", Data("look_right.json")}}})}}},
                 {"transitions", Json::array({ExitTransition(0.4f)})},
                 {"behaviours", Json::array({{{"type", "RandomMotion"}, {"fields", {{"raffle", {{"weights", {1, 1}}}}}}}})}};
    states.push_back(look);
  }
  for (const MotionState& m : kMotions) {
    Json behaviours = Json::array({{{"type", "SpecialMotionController"}, {"fields", {{"trigger", m.trigger}}}},
                                   {{"type", "LoggingMotion"}, {"fields", {{"code", m.clip}}}}});
    // These motions move the face through their own events, so blinking and lip sync are stopped
    // on entry.
    if (m.facial)
      behaviours.push_back({{"type", "AutoFacialMotion"},
                            {"fields", {{"typeOnEnter", 1}, {"forceStopBlinkOnEnter", true}, {"forceStopLipSyncOnEnter", true},
                                        {"typeOnExit", 2}}}});
    states.push_back(State(m.state, m.clip, Json::array({ExitTransition(0.3f)}), behaviours));
    // Hung on the any-state list so that a motion can start from a pose or cut into another
    // motion, not just from the idle.
    any.push_back(Transition(m.state, 0.2f, Json::array({Condition(m.trigger, 1)})));
  }
  for (int n = 1; n <= 3; ++n) {
    char clip[16];
    // Pads to three digits, so 1 gives "pose_001", matching the clip's name.
    std::snprintf(clip, sizeof clip, "pose_%03d", n);
    const std::string state = "Pose_" + std::to_string(n);
    states.push_back(State(state, clip, Json::array(),
                           Json::array({{{"type", "SpecialMotionController"}, {"fields", {{"trigger", "Pose_Start"}}}}})));
    // The numbered poses share one trigger, and the value of Pose tells them apart: Pose at 2
    // leads to Pose_2.
    any.push_back(Transition(state, 0.3f, Json::array({Condition("Pose_Start", 1), Condition("Pose", 6, float(n))})));
  }
  // Triggers that find nothing to do still go: back to the idle, which may restart.
  Json reset = Transition("", 0.3f, Json::array({Condition("Pose_Reset", 1)}));
  reset["canTransitionToSelf"] = true;
  any.push_back(reset);
  Json emotion = Transition("", 0.3f, Json::array({Condition("Emotion_Start", 1)}));
  emotion["canTransitionToSelf"] = true;
  any.push_back(emotion);

  // The mask lists the same sixteen joints that Fingers poses (two hands, four fingers, two joints
  // each). Change both together, or the layer would cover joints its clips don't key, or miss some
  // that they do.
  Json fingerBones = Json::array();
  for (const char* side : {"left", "right"})
    for (const char* f : {"Index", "Middle", "Ring", "Little"})
      for (const char* j : {"Proximal", "Intermediate"}) fingerBones.push_back(std::string(side) + f + j);
  // One state that holds its clip throughout, at full weight: the tight grip where something is
  // held, the relaxed hand otherwise.
  Json fingers = {{"name", "Fingers"},
                  {"weight", 1},
                  {"mask", fingerBones},
                  {"states", Json::array({{{"name", "Hold"}, {"motion", {{"clip", Data(grip ? "fingers_grip.json" : "fingers_relaxed.json")}}}}})}};
  Json base = {{"name", "Base"}, {"defaultState", "Idle"}, {"states", states}, {"anyStateTransitions", any}};
  return {{"type", "AnimatorController"}, {"fields", {{"parameters", params}, {"layers", Json::array({base, fingers})}}}};
}

struct Variant {
  int play;
  const char* name;  // controller entry without the gender
  const char* idle;  // the idle clip without the gender ("" when it has none)
  bool grip;
};
// A row becomes two controllers, one per gender. Rows without an idle of their own use a clip
// named after the variant, so such a name must exist in Clips or be handled in IdleOf.
const Variant kVariants[] = {{0, "stand", "idle", false},          {1, "game_single", "", true}, {2, "game_double", "", true},
                             {3, "photobooth", "", false},          {4, "singaro", "", true}};

// For "stand" the gender goes in front, giving "f_idle" or "m_idle". The other modes share one
// clip between the genders: "singaro" stays as it is, and "photobooth" is the one whose clip has a
// different name.
std::string IdleOf(const Variant& v, char g) {
  if (std::string(v.idle).empty()) return v.name == std::string("photobooth") ? "photobooth_adhoc" : v.name;
  return std::string(1, g) + "_" + v.idle;
}

// ---- props

engine::GameObject& Prop(engine::Scene& scene, const std::string& name, const MeshBuilder& mesh,
                         std::shared_ptr<engine::Material> material) {
  // The root carries no mesh; it takes the prop's own component, while the visible part sits on a
  // child. The mesh is built without bind poses, so it is not skinned.
  engine::GameObject& root = scene.CreateGameObject(name);
  engine::GameObject& body = scene.CreateGameObject(name + "_mesh", &root.transform());
  body.AddComponent<engine::MeshFilter>().sharedMesh = mesh.Build(name);
  body.AddComponent<engine::MeshRenderer>().sharedMaterials = {std::move(material)};
  return root;
}

HandProp::Trans T(vec3 position, vec3 angles) { return {position, angles, 1}; }

// The prop's rotation under a hand whose forearm points along `lower` (from rest along `rest`) so
// that the prop has the model-space rotation `want` in that pose.
vec3 UnderHand(vec3 rest, vec3 lower, const quat& want) {
  // The hand follows the forearm, so its model-space rotation in the pose is Turn(rest, lower).
  // Undoing that before applying `want` makes the product of the two come out as `want`. `rest`
  // must be the side's T-pose direction, -x for left and +x for right.
  return engine::EulerFromQuat(glm::inverse(Turn(rest, lower)) * want);
}

void Props(CatalogueContent& content) {
  {
    engine::Scene scene(false);
    MeshBuilder b;
    b.Box(vec3(0), vec3(0.072f, 0.145f, 0.009f));
    // Stands slightly proud of the body, its front at 0.0053 against 0.0045, so the two surfaces
    // don't flicker through each other.
    b.Box(vec3(0, 0, 0.0048f), vec3(0.064f, 0.13f, 0.001f));  // the screen
    auto& root = Prop(scene, "Smartphone", b,
                      MaterialKit::Costume("smartphone", TextureKit::Cloth("smartphone_tex", {0.12f, 0.13f, 0.16f, 1},
                                                                           {0.3f, 0.55f, 0.9f, 1}, TextureKit::Pattern::Plain)));
    auto& sp = root.AddComponent<Smartphone>();
    sp.handScaleOfPlimoForPortrait = 1;
    sp.handScaleOfPlimoForLandScape = 1;
    // Link 0 sits in the palm of the left hand (which points along -x), per body type.
    sp.anchor0ForPlimo = {T({-0.07f, -0.02f, 0.03f}, {0, 0, 0})};
    sp.anchor0ForVrm = T({-0.07f, -0.02f, 0.03f}, {0, 0, 0});
    // The anchors all have zero angles, which leaves the turning to the points below; an angle
    // added here would tilt the prop away from the rotation UnderHand solves for.
    sp.anchor1ForPortrait = T({0, 0, 0}, {0, 0, 0});
    sp.anchor1ForLandScape = T({0, 0, 0}, {0, 0, 0});
    sp.anchor2ForPortrait = T({0, 0.01f, 0.02f}, {0, 0, 0});
    sp.anchor2ForLandScape = T({-0.03f, 0.01f, 0.02f}, {0, 0, 0});
    // Upright: the long side up, the screen to the face, tilted back; landscape: turned a quarter.
    const quat upright = Euler(-20, 180, 0);
    sp.pointForPortrait = T({0, 0.05f, 0}, UnderHand({-1, 0, 0}, kPhoneLeftLower, upright));
    // The quarter turn comes on the right of the product, so it spins the phone about its own z
    // axis before the upright rotation is applied.
    sp.pointForLandScape = T({0.03f, 0.04f, 0}, UnderHand({-1, 0, 0}, Mirror(kPadRightLower), upright * Euler(0, 0, 90)));
    content.AddTemplate("common", "smartphone.prefab", root);
  }
  {
    engine::Scene scene(false);
    MeshBuilder b;
    b.Tube(vec3(0, -0.09f, 0), vec3(0, 0.05f, 0), 0.014f, 0.02f, 12, 3);
    // The ball reaches down to 0.045 and the handle up to 0.05, so they overlap and leave no gap.
    b.Ellipsoid(vec3(0, 0.075f, 0), vec3(0.03f), 12, 8);
    auto& root = Prop(scene, "Microphone", b,
                      MaterialKit::Costume("microphone", TextureKit::Cloth("microphone_tex", {0.2f, 0.2f, 0.22f, 1},
                                                                           {0.75f, 0.75f, 0.8f, 1}, TextureKit::Pattern::Stripes)));
    auto& mp = root.AddComponent<Microphone>();
    mp.handScaleOfPlimo = 1;
    mp.anchor0ForPlimo = {T({0.06f, -0.01f, 0.02f}, {0, 0, 0})};
    mp.anchor0ForVrm = T({0.06f, -0.01f, 0.02f}, {0, 0, 0});
    mp.anchor1 = T({0, 0, 0}, {0, 0, 0});
    mp.anchor2 = T({0, 0, 0}, {0, 0, 0});
    // The head toward the mouth.
    mp.point = T({0, 0.02f, 0}, UnderHand({1, 0, 0}, kMicRightLower, Turn({0, 1, 0}, {0, 0.85f, -0.5f})));
    content.AddTemplate("common", "microphone.prefab", root);
  }
}

}  // namespace

void MotionContent::Add(CatalogueContent& content) {
  for (const Clip& c : Clips()) content.AddData("common", c.name + ".json", ClipJson(c));
  // Gives names such as "f_stand.json" and "m_singaro.json", which the tables below spell out
  // again. Only play mode 0 gets the state that looks around.
  for (const Variant& v : kVariants)
    for (char g : {'f', 'm'})
      content.AddData("common", std::string(1, g) + "_" + v.name + ".json", Controller(IdleOf(v, g), v.grip, v.play == 0));
  // The names and actions here correspond to the Emotion_Start and Pose_Start triggers that
  // Controller declares, and "Speed" to its speed parameter, so a rename has to cover both.
  content.AddData("common", "motiontriggerproxy.json",
                  {{"type", "MotionTriggerProxy"},
                   {"fields", {{"emotion", {{"name", "Emotion"}, {"action", "Start"}}},
                               {"replacers", Json::array({{{"name", "Pose"}, {"action", "Start"}}})},
                               {"speed", "Speed"}}}});
  Props(content);

  // The play assets: a controller per gender and play mode, and the replaceable idle of each.
  Json variants = Json::array(), overriders = Json::array();
  for (const Variant& v : kVariants)
    for (char g : {'f', 'm'}) {
      const std::string controller = std::string(1, g) + "_" + v.name + ".json";
      // Male is 0 and female 1 in this data, the reverse of the order in HumanoidSkeleton::Gender,
      // so don't cast one to the other.
      variants.push_back({{"gender", g == 'm' ? 0 : 1}, {"play", v.play}, {"controller", Data(controller)}});
      // The pair names the same idle the controller already plays; it gives the "idle" key a clip
      // for every controller, including modes whose clip isn't called an idle.
      overriders.push_back({{"controllerName", controller}, {"pairs", Json::array({{{"key", "idle"}, {"clip", Data(IdleOf(v, g) + ".json")}}})}});
    }
  content.AddData("motion_play", "playoverriders.json", {{"type", "AnimationClipOverrideProxyBook"}, {"fields", {{"proxies", overriders}}}});
  content.AddData("motion_play", "avatarplayvariant.json",
                  {{"type", "AvatarPlayVariant"}, {"fields", {{"variants", variants}, {"proxyOverriders", Data("playoverriders.json")}}}});
  // The entries of this bundle refer to controllers and clips by name, and those are stored in
  // "common".
  content.Depends("motion_play", "common");

  // The persona assets: the idle of each persona; the normal personas use the controller's own.
  struct Persona {
    const char* controller;
    const char* preset;
    const char* idle;
  };
  // Personas change the standing controllers only; the other play modes have no entry here.
  const Persona personas[] = {{"f_stand.json", "f_Normal", ""},         {"f_stand.json", "f_Cool", "f_idle_cool"},
                              {"f_stand.json", "f_Boyish", "f_idle_boyish"}, {"m_stand.json", "m_Normal", ""},
                              {"m_stand.json", "m_Cool", "m_idle_cool"}};
  Json proxies = Json::array();
  for (const Persona& p : personas) {
    Json pairs = Json::array();
    // A normal persona is still listed, with no pairs, so its preset name is found and nothing
    // gets replaced.
    if (*p.idle) pairs.push_back({{"key", "idle"}, {"clip", Data(std::string(p.idle) + ".json")}});
    proxies.push_back({{"presetName", p.preset}, {"controllerName", p.controller}, {"pairs", pairs}});
  }
  content.AddData("motion_persona", "personabook.json", {{"type", "AnimationClipOverrideProxyBook"}, {"fields", {{"proxies", proxies}}}});
  content.AddData("motion_persona", "avatarpersonavariant.json",
                  {{"type", "AvatarPersonaVariant"}, {"fields", {{"proxyPersonas", Data("personabook.json")}}}});
  content.Depends("motion_persona", "common");
  content.Depends("motion_persona", "motion_play");  // so the play assets always arrive first
}

void MotionContent::AvatarModel(PartModel& m) {
  // One map object is shared by the Animator and the AvatarAnimatorController. Only its name is
  // filled in here.
  auto map = std::make_shared<engine::HumanoidBoneMap>();
  map->name = "humanoid.json";
  auto& animator = m.root().AddComponent<engine::Animator>();
  animator.avatar = map;
  m.root().AddComponent<AvatarAnimatorController>().avatars = {map};
}

void MotionContent::Garment(CatalogueContent& content, PartModel& m, const std::string& type, const CatalogueNaming::Part& part,
                            bool addClip) {
  // Applies to the female bottoms numbered 3 and to every female setup; other parts are left
  // untouched.
  const bool skirt = part.gender == 'f' && ((type == "bottoms" && part.number == 3) || type == "setup");
  if (!skirt) return;
  // The clip is only named by the garment, so its bundle has to depend on "common" to bring the
  // clip along. With `addClip` false the dependency is left to the caller.
  if (addClip) content.Depends(part.bundle(), "common");  // where the clip is
  auto clip = std::make_shared<engine::AnimationClip>();
  // This object holds no curves, just the file name, which must match the clip made in Clips plus
  // ".json".
  clip->name = "f_idle_skirt.json";
  m.root().AddComponent<AnimationClipOverrider>().pairs = {{"idle", clip}};
}

}  // namespace avs
