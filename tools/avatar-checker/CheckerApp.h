#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/log/Debug.h"
#include "engine/render/Image.h"
#include "engine/time/Player.h"

namespace avs {

class AvatarChecker;
class CheckerServer;

// The avatar scene beside the checker, as the tool runs it: builds the scene and the tool's object,
// loads the catalogue from a folder (the bundles in FOLDER/Android as the "file://" base address, the
// command catalogue from FOLDER/checker-commands.json when present), starts up as the host app does,
// and then runs frames. Every frame takes the page's presses from the server first; the callback
// lines and the log go to the server as they arrive, and the catalogue and a picture of the main
// camera a few times a second. Time is driven by the caller: Frame() steps 1/60 s.
class CheckerApp {
 public:
  static constexpr int kPictureWidth = 480;
  static constexpr int kPictureHeight = 400;
  static constexpr int kFramesPerPicture = 15;    // four pictures a second at 60 frames a second
  static constexpr int kFramesPerCatalogue = 30;  // the availability of commands, twice a second

  // Set before Open: where the tool writes its pictures and saved settings, and the file of the
  // remembered default avatar (empty: remembered for this run only).
  std::filesystem::path outputFolder = "avatar-checker-out";
  std::filesystem::path defaultAvatarPath;

  explicit CheckerApp(CheckerServer& server);
  ~CheckerApp();
  CheckerApp(const CheckerApp&) = delete;
  CheckerApp& operator=(const CheckerApp&) = delete;

  engine::Result<void> Open(const std::filesystem::path& folder, bool useApiHandler);
  void Frame();

  engine::Player& player() { return player_; }
  AvatarChecker& checker() { return *checker_; }

 private:
  class Bridge;
  void PublishCatalogue();

  CheckerServer& server_;
  engine::Debug::Sink previousSink_;
  AvatarChecker* checker_ = nullptr;  // a component of the player's scene
  std::shared_ptr<Bridge> bridge_;
  uint64_t frames_ = 0;
  engine::Image image_;
  std::vector<uint8_t> png_;
  engine::Player player_;  // last: the scene goes first, while the bridge and the checker are valid
};

}  // namespace avs
