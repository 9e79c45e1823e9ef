// avatar-checker [--settings FILE] [--port N] [--use-api] [--out DIR] CATALOGUE_DIR: runs the avatar scene
//   beside the checker at 60 frames a second and serves the checker's page on http://127.0.0.1:N/ (N = 0
//   or none: any free port, printed on stderr). Screenshot series and saved spring-bone settings go to
//   DIR (default avatar-checker-out next to the settings file, or in the working folder without one);
//   the remembered default avatar is kept as avatar-checker-default.json next to the settings file
//   (without one, in DIR). The catalogue in CATALOGUE_DIR/Android
//   is the bundle base address; CATALOGUE_DIR/checker-commands.json, when present, replaces the built-in commands.
// avatar-checker --self-test CATALOGUE_DIR: the catalogue asset's units against the naming patterns and
//   the built catalogue (manifest, hashes, bundle names, stray files); exits 1 on any finding.
// avatar-checker --check-content DIR: the content folder layout; exits 1 on any finding (and when no
//   folder was checked at all).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/text/Text.h"
#include "tools/avatar-checker/CheckerApp.h"
#include "tools/avatar-checker/CheckerSelfTest.h"
#include "tools/avatar-checker/CheckerServer.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::cerr << "usage: avatar-checker [--settings FILE] [--port N] [--use-api] [--out DIR] CATALOGUE_DIR\n"
               "       avatar-checker --self-test CATALOGUE_DIR\n"
               "       avatar-checker --check-content DIR\n";
  return 2;
}

std::atomic<bool> stopRequested{false};
void OnSignal(int) { stopRequested = true; }

int Serve(const fs::path& folder, int port, bool useApi, const fs::path& outFolder, const fs::path& defaultAvatar) {
  avs::CheckerServer server;
  avs::CheckerApp app(server);
  app.outputFolder = outFolder;
  app.defaultAvatarPath = defaultAvatar;
  const auto start = std::chrono::steady_clock::now();
  app.player().scene().time().setRealClock(
      [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); });
  if (auto opened = app.Open(folder, useApi); !opened) {
    engine::Debug::LogError(opened.error());
    return 2;
  }
  const auto bound = server.Start(port);
  if (!bound) {
    engine::Debug::LogError(bound.error());
    return 2;
  }
  std::cerr << "avatar-checker: http://127.0.0.1:" << *bound << "/" << std::endl;

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const auto frame = std::chrono::microseconds(16667);
  auto next = std::chrono::steady_clock::now();
  while (!stopRequested) {
    app.Frame();
    next += frame;
    const auto now = std::chrono::steady_clock::now();
    if (next > now)
      std::this_thread::sleep_until(next);
    else
      next = now;  // behind: drop the lost frames rather than run them back to back
  }
  server.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--self-test"))
    return avs::CheckerSelfTest::Catalogue(argv[2], std::cout) ? 0 : 1;
  if (argc == 3 && !std::strcmp(argv[1], "--check-content"))
    return avs::CheckerSelfTest::Content(argv[2], std::cout) ? 0 : 1;
  std::string settingsPath, folder, outFolder;
  int port = 0;
  bool useApi = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--settings") && i + 1 < argc)
      settingsPath = argv[++i];
    else if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
      outFolder = argv[++i];
    else if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
      const auto p = engine::text::ParseInt(argv[++i]);
      if (!p || *p < 0 || *p > 65535) return Usage();
      port = *p;
    } else if (!std::strcmp(argv[i], "--use-api"))
      useApi = true;
    else if (argv[i][0] != '-' && folder.empty())
      folder = argv[i];
    else
      return Usage();
  }
  if (folder.empty()) return Usage();
  if (!settingsPath.empty()) {
    if (auto loaded = engine::Settings::Load(settingsPath, engine::Settings::Current()); !loaded) {
      engine::Debug::LogError(loaded.error());
      return 2;
    }
  }
  // The tool's files sit next to the settings file (without one, in the working folder): the output
  // folder, made when something is first written, and the remembered default avatar.
  const fs::path home = settingsPath.empty() ? fs::current_path() : fs::absolute(settingsPath).parent_path();
  if (outFolder.empty()) outFolder = (home / "avatar-checker-out").string();
  const fs::path defaultAvatar = (settingsPath.empty() ? fs::path(outFolder) : home) / "avatar-checker-default.json";
  std::cerr << "avatar-checker: writes to " << fs::absolute(outFolder).string() << std::endl;
  return Serve(folder, port, useApi, fs::absolute(outFolder), defaultAvatar);
}
