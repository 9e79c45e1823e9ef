/*
 * Runs the avatar scene behind the checker page. Open builds the scene, adds the checker
 * component, fills its command catalogue and starts it; each Frame then applies what the page
 * asked for, steps the scene and hands a fresh catalogue or picture to the server when due. Text
 * flows the other way through the bridge for scene messages and through a log sink for the log,
 * both ending as lines on the server. Page and tool share unit indices into the filtered lists, so
 * both sides must filter alike.
 */
#include "tools/avatar-checker/CheckerApp.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "checker/AvatarChecker.h"
#include "checker/AvatarCheckerSerializer.h"
#include "checker/AvatarCheckerUtility.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Png.h"
#include "engine/render/RenderToPng.h"
#include "scene/SceneSetup.h"
#include "tools/avatar-checker/CheckerSelfTest.h"
#include "tools/avatar-checker/CheckerServer.h"

namespace avs {

namespace fs = std::filesystem;

// The host side of the scene: every line goes to stdout, to the page and to the tool.
class CheckerApp::Bridge final : public engine::HostBridge {
 public:
  // Holds a reference to the app's pointer, not a copy, because the bridge is made before the
  // checker exists. It sees the pointer once Open sets it, and null again when the destructor
  // clears it.
  Bridge(CheckerServer& server, AvatarChecker*& checker) : server_(server), checker_(checker) {}
  void sendMessage(const std::string& text) override { Receive(text); }
  void sendCallbackMessage(const std::string& text) override { Receive(text); }

 private:
  void Receive(const std::string& text) {
    std::cout << text << std::endl;
    server_.AddLine("callback", text);
    // The pointer is null while the scene is being built and while it is torn down; lines sent
    // then still reach stdout and the page.
    if (checker_) checker_->OnCallback(text);
  }
  CheckerServer& server_;
  AvatarChecker*& checker_;
};

namespace {

// Lists the units that pass the current filters. A unit's position in the "units" array is the
// index the page sends back, so this must use the same FilteredUnits order as Frame.
std::string CatalogueJson(const AvatarChecker& checker) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& c : checker.catalogue) {
    nlohmann::json units = nlohmann::json::array();
    for (const auto& u : checker.FilteredUnits(c.type)) {
      std::string text = AvatarCheckerUtility::ToPanelString(u);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      // The page needs a six-digit CSS colour, so the first character and anything beyond the next
      // six are dropped: "#80C0FFFF" becomes "#80C0FF". The colour text must not be empty, as
      // substr(1, 6) would throw.
      units.push_back({{"text", text},
                       {"method", u.method},
                       {"args", u.args},
                       {"color", "#" + u.color.substr(1, 6)},
                       {"available", checker.IsAvailable(c.type, u)}});
    }
    list.push_back({{"type", static_cast<int>(c.type)},
                    {"name", std::string(ActionTypeName(c.type))},
                    {"group", std::string(AvatarCheckerSerializer::GroupName(c.type))},
                    {"color", "#" + c.color.substr(1, 6)},
                    {"units", units}});
  }
  // With the replace handler, bytes that are not valid UTF-8 turn into replacement characters; the
  // default handler would throw out of the frame.
  return nlohmann::json{{"commands", list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Takes over the process-wide log sink for the app's lifetime and keeps the former one for the
// destructor. The "Error: " prefix is what the page's script looks for to colour and count error
// lines.
CheckerApp::CheckerApp(CheckerServer& server) : server_(server) {
  previousSink_ = engine::Debug::SetSink([this](engine::LogType type, std::string_view text) {
    std::cerr << text << std::endl;
    server_.AddLine("log", std::string(type == engine::LogType::Error ? "Error: " : "") + std::string(text));
  });
}

// The sink captures `this`, so it is put back before any member is destroyed. Log lines written
// while player_ goes therefore go to the former sink.
CheckerApp::~CheckerApp() {
  checker_ = nullptr;  // lines sent while the scene goes reach the page only
  engine::Debug::SetSink(std::move(previousSink_));
}

// Works once per app: after success a second call fails. A missing catalogue folder is reported
// before anything is built, so Open can then be called again with another folder.
engine::Result<void> CheckerApp::Open(const fs::path& folder, bool useApiHandler) {
  if (checker_) return engine::Fail("avatar-checker: already open");
  if (!fs::is_directory(folder / "Android"))
    return engine::Fail("avatar-checker: no catalogue in " + (folder / "Android").string());
  bridge_ = std::make_shared<Bridge>(server_, checker_);
  SceneSetup::Build(player_, bridge_);
  auto& checker = player_.scene().CreateGameObject("AvatarChecker").AddComponent<AvatarChecker>();
  checker.useApiHandler = useApiHandler;
  checker.baseAddress = "file://" + fs::absolute(folder).lexically_normal().string() + "/Android/";
  AvatarCheckerSerializer asset;
  // The built-in commands are set first, so they serve when the folder has no command file. A file
  // that fails to load is logged and does not stop the start.
  asset.commands = AvatarCheckerSerializer::BuiltIn();
  if (fs::exists(CheckerSelfTest::AssetPath(folder))) {
    if (auto loaded = asset.Load(CheckerSelfTest::AssetPath(folder)); !loaded) engine::Debug::LogError(loaded.error());
  }
  checker.catalogue = asset.GetCommands();
  // The bundle base address of the built-in catalogue is this catalogue's.
  for (auto& c : checker.catalogue)
    if (c.type == ActionType::InitAssetBundle)
      for (auto& u : c.units) u.args = checker.baseAddress;
  // Set before the pending components start, so callback lines sent during their start already
  // reach the checker.
  checker_ = &checker;
  player_.scene().StartPending();

  // Start-up: the bundles, gifting and the remembered default avatar, as the host app starts.
  checker.outputFolder = fs::absolute(outputFolder);
  // The output folder and the remembered avatar's path must be in place before StartUp runs;
  // fields of the app changed after Open have no effect on them.
  checker.avatarDefault.path = defaultAvatarPath;
  checker.StartUp();
  PublishCatalogue();
  return {};
}

// Input is applied before the step, and catalogue and picture are taken after it, so both show the
// outcome of this frame's presses. Before Open has succeeded it does nothing and leaves the
// presses with the server.
void CheckerApp::Frame() {
  if (!checker_) return;
  const auto presses = server_.TakePresses();
  for (const auto& press : presses) {
    const auto type = static_cast<ActionType>(press.type);
    // Worked out anew for each press, because an earlier press in the same batch may have changed
    // the filters. The page chose its index from the last catalogue it received, so a list that
    // has shrunk since can make it too large: index 5 of 3 units gives a warning, not a command.
    const auto units = checker_->FilteredUnits(type);
    if (press.unit < static_cast<int>(units.size()))
      checker_->ExecCommand(type, units[static_cast<size_t>(press.unit)]);
    else
      engine::Debug::LogWarning("AvatarChecker: no unit " + std::to_string(press.unit) + " of " +
                                std::string(ActionTypeName(type)) + "; ignoring");
  }
  // An aid without arguments is sent with no value at all, which is distinct from sending an empty
  // string.
  for (const auto& aid : server_.TakeAids()) {
    if (aid.args.empty())
      engine::SendMessage(checker_->gameObject(), aid.method, std::nullopt);
    else
      engine::SendMessage(checker_->gameObject(), aid.method, aid.args);
  }
  player_.Step(1.0f / 60.0f);
  // A press publishes at once, so the page's reload 250 ms later can find the new state. Without
  // presses the catalogue goes out at frames 0, 30, 60 and so on.
  if (!presses.empty() || frames_ % kFramesPerCatalogue == 0) PublishCatalogue();
  // Draws at frames 0, 15, 30 and so on. If drawing or encoding fails, the server keeps the
  // picture it had, and the error is logged only at frame 0 so that a host unable to draw does not
  // fill the log.
  if (frames_ % kFramesPerPicture == 0) {
    auto drawn = engine::RenderPicture(player_.scene(), kPictureWidth, kPictureHeight, image_);
    if (drawn) drawn = engine::EncodePng(image_, png_);
    if (drawn)
      server_.SetPicture(png_);
    else if (frames_ == 0)
      engine::Debug::LogError("avatar-checker: no picture: " + drawn.error());
  }
  // Counted last, so the first frame is number 0 and publishes both a catalogue and a picture.
  ++frames_;
}

// Reads checker_ without a test, so it may be called only once Open has set it.
void CheckerApp::PublishCatalogue() { server_.SetCatalogue(CatalogueJson(*checker_)); }

}  // namespace avs
