/*
 * Drives coroutines through a Player frame by frame and reads their progress from a log string or
 * a counter. Start runs a routine up to its first wait, and each Step then resumes those whose
 * wait is over. The routines write to locals of the test by reference, so those must outlive the
 * last resume.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/time/Player.h"

using namespace engine;

namespace {

Routine Steps(std::string& log) {
  log += "a";
  co_await NextFrame();
  log += "b";
  co_await WaitSeconds(0.05);
  log += "c";
  co_await EndOfFrame();
  log += "d";
}

Routine Inner(std::string& log) {
  log += "i";
  co_await NextFrame();
  log += "j";
}

Routine Outer(std::string& log) {
  log += "o";
  co_await Inner(log);
  log += "p";
}

}  // namespace

TEST(Routine, FirstStepRunsInsideTheStartingCall) {
  Player player;
  std::string log;
  player.scene().routines().Start(Steps(log));
  EXPECT_EQ(log, "a");
  player.Step(1 / 60.f);
  EXPECT_EQ(log, "ab");
  for (int i = 0; i < 2; ++i) player.Step(1 / 60.f);
  EXPECT_EQ(log, "ab");  // 0.033 s of the 0.05 s wait
  player.Step(1 / 60.f);
  EXPECT_EQ(log, "abcd");  // resumed in the frame pass, then at that frame's end
  EXPECT_EQ(player.scene().routines().running(), 0u);
}

TEST(Routine, WaitUntilIsReadyAtOnceOrTestedOncePerFrame) {
  Player player;
  int calls = 0;
  bool flag = false;
  std::string log;
  // A lambda coroutine reaches its captures through the closure object, so body is a named local:
  // a temporary would be gone before the next frame resumes the routine.
  auto body = [&]() -> Routine {
    co_await WaitUntil([&] { return true; });
    log += "now;";
    co_await WaitUntil([&] {
      ++calls;
      return flag;
    });
    log += "later;";
  };
  player.scene().routines().Start(body());
  EXPECT_EQ(log, "now;");
  player.Step(0.016f);
  player.Step(0.016f);
  EXPECT_EQ(calls, 3);  // once when awaited, then once per frame
  flag = true;
  player.Step(0.016f);
  EXPECT_EQ(log, "now;later;");
}

TEST(Routine, NestedRoutineRunsAsPartOfItsParent) {
  Player player;
  std::string log;
  player.scene().routines().Start(Outer(log));
  EXPECT_EQ(log, "oi");
  player.Step(0.016f);
  // One frame finishes Inner and carries on in Outer, so j and p arrive together.
  EXPECT_EQ(log, "oijp");
}

TEST(Routine, EndsWithItsOwnerAndCanBeStopped) {
  Player player;
  Scene& scene = player.scene();
  GameObject& owner = scene.CreateGameObject("owner");
  int ticks = 0;
  auto loop = [&]() -> Routine {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  };
  scene.StartRoutine(owner, loop());
  RoutineHandle stoppable = scene.routines().Start(loop());
  player.Step(0.016f);
  // Two loops, each ticking once in its start and once in the frame, make 4.
  EXPECT_EQ(ticks, 4);
  stoppable.Stop();
  EXPECT_FALSE(stoppable.running());
  scene.Destroy(owner);
  player.Step(0.016f);  // the owner goes at the end of this frame
  player.Step(0.016f);
  // Only the owned loop adds a tick, in the frame that ends with its owner's removal; the stopped
  // one adds none.
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(scene.routines().running(), 0u);
}
