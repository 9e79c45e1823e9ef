// Host text: every input is a series of avatar-host lines (commands with arguments, requests,
// live input) run against one scene. Nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "host/ScriptRunner.h"
#include "scene/SceneSetup.h"

namespace {

struct World {
  std::ostringstream out;
  engine::Player player;
  std::shared_ptr<avs::ScriptRunner::Bridge> bridge = std::make_shared<avs::ScriptRunner::Bridge>(out);
  std::unique_ptr<avs::ScriptRunner> runner;
  World() {
    engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    // Never touch the user's download cache.
    engine::Settings::Current().cacheFolder = (std::filesystem::temp_directory_path() / "avs-fuzz-cache").string();
    avs::SceneSetup::Build(player, bridge);
    runner = std::make_unique<avs::ScriptRunner>(player, avs::SceneSetup::kManagerName, bridge);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::string line;
  int lines = 0;
  while (std::getline(in, line) && lines++ < 64) {
    // Bound the frames a line may ask for, so that every input finishes quickly.
    if (line.rfind("#frames", 0) == 0 || line.rfind("#wait", 0) == 0 || line.rfind("#render", 0) == 0) continue;
    // Catalogue URLs stay local: whatever the input names, nothing leaves this machine.
    if (line.find("InitAssetBundle") != std::string::npos) {
      const size_t comma = line.find(',');
      line = "InitAssetBundle file:///nonexistent-avs-fuzz/Android" + (comma == std::string::npos ? "" : line.substr(comma));
    }
    world.runner->RunLine(line);
  }
  world.runner->StepFrame();
  world.out.str("");
  return 0;
}
