// Host text: every input is a series of avatar-host lines (commands with arguments, requests,
// live input, #frames and #wait) run against one scene that loads the sample catalogue for real,
// from a file:// base. Nothing may crash or hang, and nothing is written outside a scratch folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "host/ScriptRunner.h"
#include "scene/SceneSetup.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kCatalogue = "file://" AVS_FUZZ_CATALOGUE;

// The number at the end of a directive ("#frames 12"), 0 without one.
int FrameCount(const std::string& line) {
  const size_t space = line.find_last_of(' ');
  int n = 0;
  for (size_t i = space == std::string::npos ? line.size() : space + 1; i < line.size(); ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    n = std::min(n * 10 + (line[i] - '0'), 1000);
  }
  return n;
}

struct World {
  std::ostringstream out;
  engine::Player player;
  std::shared_ptr<avs::ScriptRunner::Bridge> bridge = std::make_shared<avs::ScriptRunner::Bridge>(out);
  std::unique_ptr<avs::ScriptRunner> runner;
  World() {
    engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    // Never touch the user's download cache.
    static const avs::testing::TempFolder cache("fuzz-host-cache");
    engine::Settings::Current().cacheFolder = cache.path().string();
    avs::SceneSetup::Build(player, bridge);
    runner = std::make_unique<avs::ScriptRunner>(player, avs::SceneSetup::kManagerName, bridge);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed: its scene outlives the engine's own statics at exit.
  static World& world = *new World;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::string line;
  int lines = 0;
  while (std::getline(in, line) && lines++ < 64) {
    // Frames are bounded so that every input finishes quickly; nothing is written to disk.
    if (line.rfind("#render", 0) == 0 || line.rfind("#record", 0) == 0) continue;
    if (line.rfind("#frames", 0) == 0) line = "#frames " + std::to_string(std::min(FrameCount(line), 20));
    if (line.rfind("#wait ", 0) == 0) {  // "#wait METHOD [FRAMES]", at most 60 frames
      const size_t end = line.find(' ', 6);
      const int frames = end == std::string::npos ? 60 : std::min(FrameCount(line), 60);
      line = line.substr(0, end) + " " + std::to_string(frames);
    }
    // Catalogue URLs stay local: whatever the input names, the sample catalogue is what loads.
    if (line.find("InitAssetBundle") != std::string::npos) {
      const size_t comma = line.find(',');
      line = "InitAssetBundle " + kCatalogue + (comma == std::string::npos ? "" : line.substr(comma));
    }
    // Saved files go to a scratch folder, whatever path the input names.
    if (line.find("SaveAvatarAsVrm") != std::string::npos) {
      static const avs::testing::TempFolder scratch("fuzz-host-files");
      line = "SaveAvatarAsVrm " + (scratch / "avatar.vrm").string();
    }
    world.runner->RunLine(line);
  }
  world.runner->StepFrame();
  world.out.str("");
  return 0;
}
