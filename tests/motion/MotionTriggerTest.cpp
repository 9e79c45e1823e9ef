/*
 * Follows a trigger text from parsing, through replacement by the proxy, to animator parameters,
 * states and the events that come back. The first tests check the trigger, command and raffle
 * logic alone. The later ones read a small animator controller from JSON, attach it to a rig and
 * advance the animator by hand, because a trigger only changes state on an animator update. The
 * rig collects what the motion controller publishes in vectors, so tests can check both the order
 * and the number of messages.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "motion/AnimationCommandParser.h"
#include "motion/AvatarMotionController.h"
#include "motion/MotionBehaviours.h"
#include "motion/MotionTriggerProxy.h"
#include "motion/Raffle.h"
#include "motion/Trigger.h"
#include "motion/MotionTypes.h"
#include "engine/content/DataAssetReader.h"

using namespace avs;
using Ctl = engine::AnimatorController;

TEST(Trigger, ParsesIntoNameAndActionAndDecidesWhatRestarts) {
  struct Case {
    const char* text;
    const char* name;
    const char* action;
  };
  // A text splits only when it holds exactly one underscore: "a_b_c" has two and stays whole as
  // the name. "Pose_" still splits and leaves the action empty.
  for (const Case& c : {Case{"Surprise_Start", "Surprise", "Start"}, {"a_b_c", "a_b_c", ""}, {"Solo", "Solo", ""},
                        {"Pose_", "Pose", ""}, {"", "", ""}}) {
    const Trigger t = Trigger::Parse(c.text);
    EXPECT_EQ(t.origin, c.text);
    EXPECT_EQ(t.name, c.name) << c.text;
    EXPECT_EQ(t.action, c.action) << c.text;
  }
  MotionTriggerProxy proxy;
  // This pair turns a numbered trigger of the family into one common trigger and carries the
  // number as an option: "Pose_002" becomes "Pose_Start" with name "Pose" and number 2. An action
  // that is not a number, such as "Reset", passes through unchanged.
  proxy.replacers = {{"Pose", "Start"}};
  const Trigger p1 = proxy.MustReplace(Trigger::Parse("Pose_001"));
  const Trigger p2 = proxy.MustReplace(Trigger::Parse("Pose_002"));
  EXPECT_EQ(p1.origin, "Pose_Start");
  EXPECT_TRUE(p1.option.enableParameter);
  EXPECT_EQ(p1.option.name, "Pose");
  EXPECT_EQ(p2.option.number, 2);
  EXPECT_EQ(proxy.MustReplace(Trigger::Parse("Pose_Reset")).origin, "Pose_Reset");
  EXPECT_EQ(proxy.MustReplace(Trigger::Parse("Pose_99999999999")).origin, "Pose_99999999999");  // not 32-bit

  // With true as the first argument, an equal trigger is refused, while another action, name or
  // option number is accepted. With false even an equal trigger passes, as the last line shows.
  const Trigger excite = Trigger::Parse("Excite_Start");
  EXPECT_FALSE(excite.IsTriggerable(true, Trigger::Parse("Excite_Start")));
  EXPECT_TRUE(excite.IsTriggerable(true, Trigger::Parse("Excite_End")));
  EXPECT_TRUE(excite.IsTriggerable(true, Trigger::Parse("Sweet_Start")));
  EXPECT_TRUE(p1.IsTriggerable(true, p2));  // same origin, another number
  EXPECT_FALSE(p1.IsTriggerable(true, p1));
  EXPECT_TRUE(Trigger::Dummy().IsTriggerable(false, Trigger::Dummy()));
}

TEST(AnimationCommandParser, ReadsSevenFieldsAndRefusesUnknownEmotions) {
  // The order is eye emotion, left eye, right eye, mouth emotion, mouth key, a number and the
  // blend shape flag. An emotion may be given by name or by number: the "2" here reads as Sad.
  const AnimationCommand c = AnimationCommandParser::Parse("Happy,0.2,1,2,o,0.5,true");
  EXPECT_TRUE(c.valid);
  EXPECT_EQ(c.eyeEmotion, EmotionType::Happy);
  EXPECT_FLOAT_EQ(c.leftEyeOpen, 0.2f);
  EXPECT_EQ(c.mouthEmotion, EmotionType::Sad);
  EXPECT_EQ(c.mouthKey, "o");
  EXPECT_TRUE(c.useBlendShape);
  engine::Debug::Capture log;
  // Refused are emotion numbers outside the range at either end, a name in the wrong case, a text
  // with five fields, and eye values that are not finite numbers. Each refusal logs one warning,
  // hence the count of 6 below.
  for (const char* bad : {"7,0,0,Normal,a,1,false", "happy,0,0,Normal,a,1,false", "Normal,0,0,Normal,a", "Normal,x,0,Normal,a,1,false",
                          "Normal,0,0,-1,a,1,false", "Normal,0,NaN,Normal,a,1,false"}) {
    const AnimationCommand e = AnimationCommandParser::Parse(bad);
    EXPECT_FALSE(e.valid) << bad;
    // A refused command carries the mouth key "x", so receivers have to look at valid rather than
    // test for an empty key.
    EXPECT_EQ(e.mouthKey, "x");
  }
  EXPECT_EQ(log.Count(engine::LogType::Warning), 6u);
  EXPECT_TRUE(log.Contains("parse error: \"7,0,0,Normal,a,1,false\""));
}

TEST(Raffle, DrawsByWeight) {
  Raffle r;
  r.weights = {1, 0, 3};
  struct Case {
    float u;
    int index;
  };
  // The draw is scaled by the total weight of 4 and walks the entries. 0.2 gives 0.8, inside the
  // first entry; 0.25 gives exactly 1.0, which is past it, and the zero weight at index 1 is
  // skipped. A draw of 1 still gives the last index, not one beyond it.
  for (const Case& c : {Case{0, 0}, {0.2f, 0}, {0.25f, 2}, {0.9f, 2}, {1, 2}}) EXPECT_EQ(r.Get(c.u), c.index) << c.u;
  // With no weights the result is 0, the same as a draw of the first entry, so callers cannot tell
  // an empty table from the index.
  r.weights.clear();
  EXPECT_EQ(r.Get(0.5f), 0);
}

namespace {

// An animator with the trigger-table parameters, a motion state per trigger, and a motion controller.
struct MotionRig {
  engine::Scene scene;
  engine::GameObject& root = scene.CreateGameObject("Avatar_0");
  engine::Animator& animator = root.AddComponent<engine::Animator>();
  AvatarMotionController& motion = root.AddComponent<AvatarMotionController>();
  std::vector<Trigger> published;
  std::vector<AnimationCommand> extras;
  std::vector<FacialEvent> events;
  std::vector<MotionLog> logs;
  // Declared last and so destroyed first, before the vectors the callbacks write to and the scene
  // that holds the publisher. The callbacks capture this, so a rig must stay where it was built.
  std::vector<engine::Subscription> subs;

  explicit MotionRig(std::shared_ptr<Ctl> ctl) {
    // Registration precedes the assignment of the controller, whose states name their behaviours
    // by type text.
    MotionBehaviours::Register();
    animator.DriveByOwner();
    animator.runtimeAnimatorController = std::move(ctl);
    auto proxy = std::make_shared<MotionTriggerProxy>();
    // These names must match the parameter list in Controller(). "Emotion" with "Start" stands for
    // the integer "Emotion" and the trigger "Emotion_Start".
    proxy->emotion = {"Emotion", "Start"};
    proxy->replacers = {{"Pose", "Start"}};
    proxy->speed = "Speed";
    motion.Build(proxy);
    subs.push_back(motion.OnPlayTrigger().Subscribe([this](const Trigger& t) { published.push_back(t); }));
    subs.push_back(motion.OnExtraUpdate().Subscribe([this](const AnimationCommand& c) { extras.push_back(c); }));
    subs.push_back(motion.OnFacialEvent().Subscribe([this](const FacialEvent& e) { events.push_back(e); }));
    subs.push_back(motion.OnMotionLog().Subscribe([this](const MotionLog& l) { logs.push_back(l); }));
  }
};

// Idle; "Surprise_Start" from any state into Surprise (a facial event, a log entry, the motion's
// end marker, expression events in its clip), back to Idle by exit time; "Emotion_Start" and
// "Pose_Start" wherever "Pose" equals 1.
std::shared_ptr<Ctl> Controller() {
  MotionTypes::Register();
  // The clip lasts 1 s and fires three events: a valid command, one with an emotion that is
  // refused, and one with a foreign function name.
  auto clip = engine::DataAssetReader::Read(R"({"type":"AnimationClip","fields":{"length":1,
      "events":[{"time":0.1,"functionName":"MotionEvent","stringParameter":"Normal,0,0,Normal,o,1,false"},
                {"time":0.2,"functionName":"MotionEvent","stringParameter":"7,0,0,Normal,o,1,false"},
                {"time":0.3,"functionName":"SendMessage","stringParameter":"Quit"}]}})",
                                            "surprise.json", {});
  // The lookup ignores both arguments and hands out the one clip, which suffices because the
  // controller refers to a single asset.
  engine::AssetLookup lookup = [asset = std::shared_ptr<engine::Asset>(clip.value_or(nullptr))](std::string_view,
                                                                                                std::string_view) {
    return engine::Result<std::shared_ptr<engine::Asset>>(asset);
  };
  // Parameters of type 9 are used as triggers by the tests, those of type 3 as integers and the
  // one of type 1 as a float. Zero transition durations let a state change complete within one
  // update.
  auto read = engine::DataAssetReader::Read(R"({"type":"AnimatorController","fields":{
      "parameters":[{"name":"Surprise_Start","type":9},{"name":"Emotion_Start","type":9},{"name":"Pose_Start","type":9},
                    {"name":"Emotion","type":3},{"name":"Pose","type":3},{"name":"wait","type":3},{"name":"Speed","type":1}],
      "layers":[{"states":[
        {"name":"Idle","behaviours":[{"type":"TimeElapsedMotion","fields":{"target":"wait","output":5,"minTime":2,"maxTime":2}}]},
        {"name":"Surprise","motion":{"clip":{"data":"surprise.json"}},
         "behaviours":[{"type":"AutoFacialMotion","fields":{"typeOnEnter":1,"typeOnExit":2}},
                       {"type":"LoggingMotion","fields":{"code":"surprised"}},
                       {"type":"SpecialMotionController","fields":{"trigger":"Surprise_Start"}},
                       {"type":"Shell","fields":{}}],
         "transitions":[{"to":"","duration":0,"hasExitTime":true,"exitTime":1}]},
        {"name":"Pose","transitions":[]}],
       "anyStateTransitions":[{"to":"Surprise","duration":0,"conditions":[{"parameter":"Surprise_Start","mode":1}]},
                              {"to":"Pose","duration":0,"conditions":[{"parameter":"Pose_Start","mode":1},{"parameter":"Pose","mode":6,"threshold":1}]}]}]}})",
                                            "base.json", lookup);
  // An ASSERT cannot be used in a function that returns a value, so a failed read is reported here
  // and a null controller is returned.
  EXPECT_TRUE(read) << read.error();
  return std::dynamic_pointer_cast<Ctl>(read.value_or(nullptr));
}

}  // namespace

TEST(AvatarMotionController, AMotionPlaysOnceSendsItsEventsAndEndsByItsState) {
  engine::Debug::Capture log;
  MotionRig rig(Controller());
  rig.motion.InvokeTrigger("Surprise_Start");
  rig.motion.InvokeTrigger("Surprise_Start");  // playing: not set again, still published
  ASSERT_EQ(rig.published.size(), 2u);
  EXPECT_EQ(rig.extras.size(), 1u);  // one Stop, for the one start
  EXPECT_TRUE(rig.extras[0].valid);
  EXPECT_TRUE(rig.motion.current.isPlaying);
  // Without this update the trigger would stay set and the state would still be Idle: the animator
  // consumes triggers when it updates.
  rig.animator.Update(1.0f / 60);
  EXPECT_TRUE(rig.animator.GetCurrentAnimatorStateInfo(0).IsName("Surprise"));
  EXPECT_FALSE(rig.animator.GetBool("Surprise_Start"));  // consumed once; the repeat set nothing
  ASSERT_EQ(rig.events.size(), 1u);
  EXPECT_EQ(rig.events[0].type, FacialEventType::Start);
  ASSERT_EQ(rig.logs.size(), 1u);
  EXPECT_EQ(rig.logs[0].command(), "Avatar_0");
  EXPECT_EQ(rig.logs[0].msg(), "surprised");
  // With the update above this makes 71 frames, about 1.18 s, which passes the exit time at the
  // end of the 1 s clip.
  for (int i = 0; i < 70; ++i) rig.animator.Update(1.0f / 60);
  EXPECT_TRUE(rig.animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  // The clip's commands: one shape, one parse error (an emotion 7 names nothing); the other
  // function name reaches nothing.
  ASSERT_EQ(rig.extras.size(), 3u);
  EXPECT_EQ(rig.extras[1].mouthKey, "o");
  EXPECT_TRUE(rig.extras[1].valid);
  EXPECT_FALSE(rig.extras[2].valid);
  EXPECT_TRUE(log.Contains("\"SendMessage\" is not MotionEvent"));
  EXPECT_TRUE(log.Contains("unknown state behaviour \"Shell\""));
  ASSERT_EQ(rig.events.size(), 2u);
  EXPECT_EQ(rig.events[1].type, FacialEventType::End);
  EXPECT_FALSE(rig.motion.current.isPlaying);  // its state's end ended the motion
}

TEST(AvatarMotionController, UnknownTriggersReplacersAndTheEmotion) {
  MotionRig rig(Controller());
  rig.motion.InvokeTrigger("Dance_Start");  // no such trigger: nothing set, but current and published
  EXPECT_EQ(rig.motion.current.trigger.origin, "Dance_Start");
  EXPECT_TRUE(rig.motion.current.isPlaying);
  ASSERT_EQ(rig.published.size(), 1u);
  // While a motion plays the emotion trigger waits; its parameter is set at once.
  rig.motion.SetEmotion(EmotionType::Happy);
  EXPECT_EQ(rig.animator.GetInteger("Emotion"), 1);
  EXPECT_FALSE(rig.animator.GetBool("Emotion_Start"));
  // Stopping ends the playing motion, so the next SetEmotion may fire its trigger instead of
  // holding it back.
  rig.motion.StopTrigger();
  rig.motion.SetEmotion(EmotionType::Sad);
  EXPECT_TRUE(rig.animator.GetBool("Emotion_Start"));
  // No transition in this controller reads "Emotion_Start", so nothing would consume it and it is
  // cleared by hand.
  rig.animator.ResetTrigger("Emotion_Start");
  // "Pose_001" sets the integer and fires the family's trigger; "Pose_002" too, though the same origin plays.
  rig.motion.InvokeTrigger("Pose_001");
  EXPECT_EQ(rig.animator.GetInteger("Pose"), 1);
  // Entering the Pose state consumes "Pose_Start", so finding it set again further down proves
  // that "Pose_002" fired it anew.
  rig.animator.Update(0.1f);
  EXPECT_TRUE(rig.animator.GetCurrentAnimatorStateInfo(0).IsName("Pose"));
  rig.motion.InvokeTrigger("Pose_002");
  EXPECT_EQ(rig.animator.GetInteger("Pose"), 2);
  EXPECT_TRUE(rig.animator.GetBool("Pose_Start"));
  EXPECT_EQ(rig.motion.current.trigger.option.number, 2);
  rig.motion.SetBeat(1.5f);
  EXPECT_FLOAT_EQ(rig.animator.GetFloat("Speed"), 1.5f);
}

TEST(TimeElapsedMotion, SetsItsOutputOnceAfterItsTime) {
  MotionRig rig(Controller());
  int changes = 0, last = 0;
  // The behaviour's minTime and maxTime are both 2, which fixes its wait. 120 frames make 2 s, so
  // the change falls on frame 121, with one frame of tolerance for rounding. The remaining frames
  // up to 200 would reveal a further change.
  for (int frame = 1; frame <= 200; ++frame) {
    rig.animator.Update(1.0f / 60);
    const int v = rig.animator.GetInteger("wait");
    if (v != last) {
      ++changes;
      EXPECT_NEAR(frame, 121, 1) << "the first frame after 2 s in the state";
      last = v;
    }
  }
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(last, 5);
}
