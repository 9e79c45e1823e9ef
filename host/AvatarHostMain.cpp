// avatar-host [--settings FILE] [--realtime] [--vmc-in PORT] [--vmc-out HOST:PORT] [SCRIPT]: runs the avatar scene on the desktop, reading
// host lines from SCRIPT (or stdin), printing every callback line on stdout and logging on stderr.
// Exits 1 when a wait was not met.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>

#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/net/WebClient.h"
#include "engine/render/RecordToWebp.h"
#include "engine/render/WebpFilm.h"
#include "engine/render/RenderToPng.h"
#include "engine/text/Text.h"
#include "host/PostQueue.h"
#include "host/ScriptRunner.h"
#include "host/vmc/VmcLink.h"
#include "scene/ApiHandler.h"
#include "scene/AvatarSceneManager.h"
#include "scene/SceneSetup.h"

namespace {

// Returns 2 so that a bad option can leave main directly; unreadable settings, an unreadable
// script and a failed VMC start give the same code.
int Usage() {
  std::cerr << "usage: avatar-host [--settings FILE] [--realtime] [--vmc-in PORT] [--vmc-in-address IP]\n"
               "                   [--vmc-out HOST:PORT] [SCRIPT]\n"
               "       avatar-host --list-commands   (the host commands, as a Markdown table)\n";
  return 2;
}

// Each call writes its own heading, so the manager, whose commands come from two tables, gets two
// sections. The doc text goes into the table cell as it is, so a line break in it would break the
// row.
void ListCommands(const char* object, const engine::CommandTable& table) {
  std::cout << "\n### Object `" << object << "`\n\n| Command | Argument and effect |\n|---|---|\n";
  for (const auto& c : table.commands()) std::cout << "| `" << c.name << "` | " << c.doc << " |\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string settingsPath, scriptPath;
  bool realtime = false;
  std::optional<int> vmcIn;
  std::optional<std::string> vmcInAddress, vmcOut;
  for (int i = 1; i < argc; ++i) {
    // Answers before any settings are loaded or a scene is built. Arguments after it are not read,
    // but a bad one before it has already ended in the usage text.
    if (!std::strcmp(argv[i], "--list-commands")) {
      ListCommands(avs::SceneSetup::kManagerName, avs::AvatarSceneManager::Commands());
      ListCommands(avs::SceneSetup::kManagerName, avs::AvatarMessageHandler::Commands());
      ListCommands(avs::SceneSetup::kApiName, avs::ApiHandler::Commands());
      return 0;
    }
    // An option with a value matches only if another argument follows, and ++i consumes that value
    // so the loop does not read it again. `--settings` as the last argument falls through to the
    // dash test and prints the usage.
    if (!std::strcmp(argv[i], "--settings") && i + 1 < argc) settingsPath = argv[++i];
    else if (!std::strcmp(argv[i], "--realtime")) realtime = true;
    else if (!std::strcmp(argv[i], "--vmc-in") && i + 1 < argc) {
      vmcIn = engine::text::ParseInt(argv[++i]);
      if (!vmcIn) return Usage();
    } else if (!std::strcmp(argv[i], "--vmc-in-address") && i + 1 < argc) vmcInAddress = argv[++i];
    else if (!std::strcmp(argv[i], "--vmc-out") && i + 1 < argc) vmcOut = argv[++i];
    else if (argv[i][0] == '-' && argv[i][1]) return Usage();
    else if (scriptPath.empty()) scriptPath = argv[i];
    else return Usage();
  }
  // Must come before the queue below is made, because its capacity is taken from the settings once
  // and cannot change afterwards.
  if (!settingsPath.empty()) {
    if (auto loaded = engine::Settings::Load(settingsPath, engine::Settings::Current()); !loaded) {
      engine::Debug::LogError(loaded.error());
      return 2;
    }
  }

  engine::Player player;
  if (realtime) {
    const auto start = std::chrono::steady_clock::now();
    // The lambda holds `start` by value, so the clock counts seconds from about 0 and outlives
    // this block.
    player.scene().time().setRealClock(
        [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); });
  }
  // The scene and the runner must share this one bridge: the scene sends its callbacks into it,
  // and the runner searches it for #wait. With two bridges every #wait would run to its limit.
  auto bridge = std::make_shared<avs::ScriptRunner::Bridge>(std::cout);
  auto& manager = avs::SceneSetup::Build(player, bridge);
  avs::ScriptRunner runner(player, avs::SceneSetup::kManagerName, bridge);

  // VMC tracking in and the avatar out; the options override the settings.
  avs::PostQueue posted(static_cast<size_t>(std::max(1, engine::Settings::Current().maxPostedCalls)));
  // Declared after the queue and the player, so it is destroyed before both.
  avs::VmcLink vmc;
  avs::VmcLink::Options vmcOptions = avs::VmcLink::FromSettings();
  // The optionals tell an option that was not given from one given as zero: `--vmc-in 0` still
  // replaces the port from the settings.
  if (vmcIn) vmcOptions.inPort = *vmcIn;
  if (vmcInAddress) vmcOptions.inAddress = *vmcInAddress;
  if (vmcOut) vmcOptions.outTarget = *vmcOut;
  if (auto started = vmc.Start(vmcOptions, posted, manager); !started) {
    engine::Debug::LogError(started.error());
    return 2;
  }
  if (vmc.receiver()) engine::Debug::Log("avatar-host: VMC receiver on port " + std::to_string(vmc.receiver()->port()));
  runner.beforeFrame = [&posted, &player] { posted.Drain(player.scene()); };
  runner.afterFrame = [&vmc] { vmc.AfterFrame(); };
  runner.realtime = realtime;
  runner.render = [&player](const std::string& path, int w, int h) {
    return engine::RenderToPng(player.scene(), path, w, h);
  };
  // Recording advances through StepFrame rather than the player itself, so posted calls, VMC
  // sending and a running film carry on during it.
  runner.record = [&player, &runner](const std::string& path, int w, int h, int frames, const std::string& sheet) {
    return engine::RecordToWebp(
        player.scene(), [&runner] { runner.StepFrame(); }, runner.frameTime, path, w, h, frames, sheet);
  };
  // One film at a time; a new #film ends the last without writing it.
  std::unique_ptr<engine::WebpFilm> film;
  std::string filmPath;
  // The old film is dropped even when the new one cannot start, so after a failure no film is
  // running and `#film end` says so.
  runner.filmStart = [&](const std::string& path, int w, int h, int every) -> engine::Result<void> {
    auto started = engine::WebpFilm::Start(w, h, every, runner.frameTime);
    film = started ? std::move(*started) : nullptr;
    filmPath = path;
    if (!started) return engine::Fail(started.error());
    return {};
  };
  // A failed capture is logged but keeps the film, so the script goes on and the next frame tries
  // again.
  runner.filmFrame = [&] {
    if (!film) return;
    if (auto captured = film->Capture(player.scene()); !captured)
      engine::Debug::LogError("avatar-host: #film: " + captured.error());
  };
  // The film is released whether or not Finish succeeded, so a second `#film end` fails instead of
  // writing again.
  runner.filmEnd = [&]() -> engine::Result<void> {
    if (!film) return engine::Fail("no film running");
    auto finished = film->Finish(filmPath);
    film.reset();
    return finished;
  };
  runner.downloadsInFlight = [] { return engine::WebClient::Main().busy(); };
  runner.waitForActivity = [](double seconds) { engine::WebClient::Main().WaitForActivity(seconds); };

  bool ok;
  // A lone `-` gets here as the script path because the option test above asks for a character
  // after the dash.
  if (scriptPath.empty() || scriptPath == "-") {
    ok = runner.Run(std::cin);
  } else {
    std::ifstream script(scriptPath);
    if (!script) {
      engine::Debug::LogError("avatar-host: cannot read " + scriptPath);
      return 2;
    }
    ok = runner.Run(script);
  }
  // Any failed directive gives 1, for instance a #render that could not write its picture, not
  // just an unmet #wait.
  return ok ? 0 : 1;
}
