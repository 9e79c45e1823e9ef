// avatar-checker [--settings FILE] [--port N] [--use-api] CATALOGUE_DIR: runs the avatar scene beside the
//   checker at 60 frames a second and serves the checker's page on http://127.0.0.1:N/ (N = 0 or none:
//   any free port, printed on stderr). The catalogue in CATALOGUE_DIR/Android is the bundle base
//   address; CATALOGUE_DIR/checker-commands.json, when present, replaces the built-in commands.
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
#include <mutex>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "checker/AvatarChecker.h"
#include "checker/AvatarCheckerSerializer.h"
#include "checker/AvatarCheckerUtility.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/render/Image.h"
#include "engine/render/Png.h"
#include "engine/render/RenderToPng.h"
#include "engine/text/Text.h"
#include "scene/SceneSetup.h"
#include "tools/avatar-checker/CheckerPage.h"
#include "tools/avatar-checker/CheckerSelfTest.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::cerr << "usage: avatar-checker [--settings FILE] [--port N] [--use-api] CATALOGUE_DIR\n"
               "       avatar-checker --self-test CATALOGUE_DIR\n"
               "       avatar-checker --check-content DIR\n";
  return 2;
}

std::atomic<bool> stopRequested{false};
void OnSignal(int) { stopRequested = true; }

// What the page reads, shared between the scene's thread (writer) and the server's (readers).
struct Shared {
  std::mutex mutex;
  struct Line {
    std::string kind, text;
  };
  std::vector<Line> lines;
  std::string catalogue;           // JSON, rebuilt after every command
  std::vector<uint8_t> picture;    // the latest PNG of the main camera
  std::vector<std::pair<int, int>> pending;  // (type, unit) presses not yet run

  void Add(std::string kind, std::string text) {
    std::lock_guard lock(mutex);
    // The page keeps what it has read; the tool keeps a bounded tail.
    if (lines.size() >= 100000) lines.erase(lines.begin(), lines.begin() + 50000);
    lines.push_back({std::move(kind), std::move(text)});
  }
};

class Bridge final : public engine::HostBridge {
 public:
  Bridge(Shared& shared, avs::AvatarChecker*& checker) : shared_(shared), checker_(checker) {}
  void sendMessage(const std::string& text) override { Receive(text); }
  void sendCallbackMessage(const std::string& text) override { Receive(text); }

 private:
  void Receive(const std::string& text) {
    std::cout << text << std::endl;
    shared_.Add("callback", text);
    if (checker_) checker_->OnCallback(text);
  }
  Shared& shared_;
  avs::AvatarChecker*& checker_;
};

std::string CatalogueJson(const avs::AvatarChecker& checker) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& c : checker.catalogue) {
    nlohmann::json units = nlohmann::json::array();
    for (const auto& u : checker.FilteredUnits(c.type)) {
      std::string text = avs::AvatarCheckerUtility::ToPanelString(u);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      units.push_back({{"text", text},
                       {"method", u.method},
                       {"args", u.args},
                       {"color", "#" + u.color.substr(1, 6)},
                       {"available", checker.IsAvailable(c.type, u)}});
    }
    list.push_back({{"type", static_cast<int>(c.type)},
                    {"name", std::string(avs::ActionTypeName(c.type))},
                    {"color", "#" + c.color.substr(1, 6)},
                    {"units", units}});
  }
  return nlohmann::json{{"commands", list}}.dump();
}

int Serve(const fs::path& folder, int port, bool useApi) {
  Shared shared;
  engine::Debug::SetSink([&shared](engine::LogType type, std::string_view text) {
    std::cerr << text << std::endl;
    shared.Add("log", std::string(type == engine::LogType::Error ? "Error: " : "") + std::string(text));
  });

  engine::Player player;
  const auto start = std::chrono::steady_clock::now();
  player.scene().time().setRealClock(
      [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); });
  avs::AvatarChecker* checker = nullptr;
  auto bridge = std::make_shared<Bridge>(shared, checker);
  avs::SceneSetup::Build(player, bridge);
  checker = &player.scene().CreateGameObject("AvatarChecker").AddComponent<avs::AvatarChecker>();
  checker->useApiHandler = useApi;
  checker->baseAddress = "file://" + fs::absolute(folder).lexically_normal().string() + "/Android/";
  avs::AvatarCheckerSerializer asset;
  asset.commands = avs::AvatarCheckerSerializer::BuiltIn();
  if (fs::exists(avs::CheckerSelfTest::AssetPath(folder))) {
    if (std::string error; !asset.Load(avs::CheckerSelfTest::AssetPath(folder), &error)) engine::Debug::LogError(error);
  }
  checker->catalogue = asset.GetCommands();
  // The bundle base address of the built-in catalogue is this catalogue's.
  for (auto& c : checker->catalogue)
    if (c.type == avs::ActionType::InitAssetBundle)
      for (auto& u : c.units) u.args = checker->baseAddress;
  player.scene().StartPending();

  // Start-up: the bundles, gifting and the default avatar, as the host app starts.
  checker->ExecCommand(avs::ActionType::InitAssetBundle, {"InitAssetBundle", checker->baseAddress});
  checker->ExecCommand(avs::ActionType::InitGifting, {"InitGifting", "true"});
  checker->ExecCommand(avs::ActionType::LoadAvatar, {"LoadAvatarModel", checker->defaultAvatar});
  shared.catalogue = CatalogueJson(*checker);

  httplib::Server server;
  server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content(avs::CheckerPage(), "text/html"); });
  server.Get("/api/catalogue", [&shared](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(shared.mutex);
    res.set_content(shared.catalogue, "application/json");
  });
  server.Post("/api/exec", [&shared](const httplib::Request& req, httplib::Response& res) {
    const auto type = engine::text::ParseInt(req.get_param_value("type"));
    const auto unit = engine::text::ParseInt(req.get_param_value("unit"));
    if (!type || !unit || *type < 0 || *type >= avs::kActionTypeCount || *unit < 0) {
      res.status = 400;
      return;
    }
    std::lock_guard lock(shared.mutex);
    if (shared.pending.size() >= 256) {
      res.status = 503;
      return;
    }
    shared.pending.emplace_back(*type, *unit);
    res.set_content("queued", "text/plain");
  });
  server.Get("/api/lines", [&shared](const httplib::Request& req, httplib::Response& res) {
    const size_t from = static_cast<size_t>(std::max(0, engine::text::ParseInt(req.get_param_value("from")).value_or(0)));
    nlohmann::json lines = nlohmann::json::array();
    std::lock_guard lock(shared.mutex);
    for (size_t i = std::min(from, shared.lines.size()); i < shared.lines.size() && lines.size() < 500; ++i)
      lines.push_back({{"kind", shared.lines[i].kind}, {"text", shared.lines[i].text}});
    const size_t next = std::min(from, shared.lines.size()) + lines.size();
    res.set_content(nlohmann::json{{"next", next}, {"lines", lines}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
  });
  server.Get("/api/frame.png", [&shared](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(shared.mutex);
    if (shared.picture.empty()) {
      res.status = 503;
      return;
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(reinterpret_cast<const char*>(shared.picture.data()), shared.picture.size(), "image/png");
  });
  // Loopback only: the page drives the scene.
  const int bound = port > 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
  if (bound < 0) {
    engine::Debug::LogError("avatar-checker: cannot listen on 127.0.0.1:" + std::to_string(port));
    return 2;
  }
  std::thread listener([&server] { server.listen_after_bind(); });
  std::cerr << "avatar-checker: http://127.0.0.1:" << bound << "/" << std::endl;

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const auto frame = std::chrono::microseconds(16667);
  auto next = std::chrono::steady_clock::now();
  engine::Image image;
  std::vector<uint8_t> png;
  for (uint64_t n = 0; !stopRequested; ++n) {
    std::vector<std::pair<int, int>> presses;
    {
      std::lock_guard lock(shared.mutex);
      presses.swap(shared.pending);
    }
    for (const auto& [type, unit] : presses) {
      const auto t = static_cast<avs::ActionType>(type);
      const auto units = checker->FilteredUnits(t);
      if (unit < static_cast<int>(units.size())) checker->ExecCommand(t, units[static_cast<size_t>(unit)]);
    }
    player.Step(1.0f / 60.0f);
    if (!presses.empty() || n % 30 == 0) {
      std::string json = CatalogueJson(*checker);
      std::lock_guard lock(shared.mutex);
      shared.catalogue = std::move(json);
    }
    // A few pictures a second for the page.
    if (n % 15 == 0) {
      std::string error;
      if (engine::RenderPicture(player.scene(), 480, 400, image, &error) && engine::EncodePng(image, png, &error)) {
        std::lock_guard lock(shared.mutex);
        shared.picture = png;
      } else if (n == 0) {
        engine::Debug::LogError("avatar-checker: no picture: " + error);
      }
    }
    next += frame;
    const auto now = std::chrono::steady_clock::now();
    if (next > now) std::this_thread::sleep_until(next);
    else next = now;  // behind: drop the lost frames rather than run them back to back
  }
  server.stop();
  listener.join();
  engine::Debug::SetSink({});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--self-test")) return avs::CheckerSelfTest::Catalogue(argv[2], std::cout) ? 0 : 1;
  if (argc == 3 && !std::strcmp(argv[1], "--check-content")) return avs::CheckerSelfTest::Content(argv[2], std::cout) ? 0 : 1;
  std::string settingsPath, folder;
  int port = 0;
  bool useApi = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--settings") && i + 1 < argc) settingsPath = argv[++i];
    else if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
      const auto p = engine::text::ParseInt(argv[++i]);
      if (!p || *p < 0 || *p > 65535) return Usage();
      port = *p;
    } else if (!std::strcmp(argv[i], "--use-api")) useApi = true;
    else if (argv[i][0] == '-') return Usage();
    else if (folder.empty()) folder = argv[i];
    else return Usage();
  }
  if (folder.empty()) return Usage();
  if (!settingsPath.empty()) {
    std::string error;
    if (!engine::Settings::Load(settingsPath, engine::Settings::Current(), &error)) {
      engine::Debug::LogError(error);
      return 2;
    }
  }
  return Serve(folder, port, useApi);
}
