#pragma once
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/messaging/HostBridge.h"
#include "engine/time/Player.h"

namespace avs {

// Runs avatar-host script lines against a scene:
//   Method argument           a scene-manager command (no space after the name: no argument)
//   Object.Method argument    a command on another scene object
//   #frames N                 runs N frames
//   #wait Method [N]          runs frames until a callback with that method arrives (default 600);
//                             callbacks count from the last command line on, each for one wait only
//   #render PATH W H          renders the main camera into a PNG
//   #record PATH W H FRAMES [SHEET]
//                             runs FRAMES frames, rendering each, into an animated WebP (and an
//                             8-frame PNG contact sheet)
//   #film PATH W H [EVERY]    from now on every EVERY-th frame (default 1) is drawn into an
//                             animated WebP, while the script goes on
//   #film end [SHEET]         writes it (and a PNG contact sheet of 8 of its frames)
//   #camera X Y Z PITCH FOV [YAW]
//                             places the main camera (world position, pitch, vertical field of view
//                             and yaw in degrees; yaw 0 looks along +z), for close-ups
//   // comment, blank lines   ignored
// Every callback line is printed as the host receives it.
class ScriptRunner {
 public:
  // Prints callback lines and remembers their methods for #wait.
  class Bridge final : public engine::HostBridge {
   public:
    explicit Bridge(std::ostream& out) : out_(out) {}
    void sendMessage(const std::string& text) override;
    void sendCallbackMessage(const std::string& text) override;
    const std::vector<std::string>& methods() const { return methods_; }

   private:
    std::ostream& out_;
    std::vector<std::string> methods_;
  };

  ScriptRunner(engine::Player& player, std::string managerName, std::shared_ptr<Bridge> bridge);

  // Runs one line; false when it was a #wait that was not met or a directive that failed.
  bool RunLine(std::string_view line);
  // Runs every line; false when any failed (the rest still runs).
  bool Run(std::istream& in);
  void StepFrame();

  // Optional hooks installed by the program.
  std::function<void(double seconds)> waitForActivity;  // called each frame while downloads run
  std::function<bool()> downloadsInFlight;
  std::function<void()> beforeFrame, afterFrame;  // around each frame (posted calls, VMC sending)
  std::function<engine::Result<void>(const std::string& path, int width, int height)> render;
  std::function<engine::Result<void>(const std::string& path, int width, int height, int frames,
                                     const std::string& sheet)>
      record;
  // #film: start (path, size, every), a frame ran, end. Start and end fail with the reason.
  std::function<engine::Result<void>(const std::string& path, int width, int height, int every)> filmStart;
  std::function<void()> filmFrame;
  std::function<engine::Result<void>()> filmEnd;
  bool realtime = false;
  float frameTime = 1.0f / 60.0f;

 private:
  bool Directive(std::string_view line);
  void Call(std::string_view line);

  engine::Player& player_;
  std::string managerName_;
  std::shared_ptr<Bridge> bridge_;
  double nextFrameAt_ = 0;
  // Callbacks before this index cannot satisfy a #wait (set by each command line and each met wait).
  size_t waitFrom_ = 0;
  std::string filmPath_;  // the running film's file, for its contact sheet
};

}  // namespace avs
