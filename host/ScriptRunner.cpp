/*
 * Runs a script line by line against a player: lines starting with # go to Directive, and other
 * lines that are not blank or comments become scene commands through Call. The frames of #frames
 * and #wait go through StepFrame, which wraps the player's step in the program's hooks. Callbacks
 * come back through the Bridge, whose growing list of methods ties commands to waits: Call notes
 * the list's length and #wait searches from there.
 */
#include "host/ScriptRunner.h"

#include <chrono>
#include <thread>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/messaging/CommandTable.h"
#include "engine/render/Camera.h"
#include "engine/render/PictureWriter.h"
#include "engine/render/WebpContactSheet.h"
#include "engine/text/Text.h"

namespace avs {
namespace {

// Takes the third field, so "a;b;Loaded;x" gives "Loaded". A line with fewer fields gives an empty
// name, which no #wait can match because a directive's words are never empty.
std::string MethodOf(const std::string& callbackLine) {
  const auto fields = engine::text::Split(callbackLine, ';');
  return fields.size() > 2 ? fields[2] : std::string();
}

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The flush lets a program reading the output see each line at once. Entries must not be removed
// from methods_, because the runner's waitFrom_ is an index into it.
void ScriptRunner::Bridge::sendMessage(const std::string& text) {
  out_ << text << '\n';
  out_.flush();
  methods_.push_back(MethodOf(text));
}

void ScriptRunner::Bridge::sendCallbackMessage(const std::string& text) { sendMessage(text); }

ScriptRunner::ScriptRunner(engine::Player& player, std::string managerName, std::shared_ptr<Bridge> bridge)
    : player_(player), managerName_(std::move(managerName)), bridge_(std::move(bridge)) {}

void ScriptRunner::StepFrame() {
  // Without this pause, frames in virtual time could use up a #wait's limit long before a download
  // arrives.
  if (downloadsInFlight && waitForActivity && downloadsInFlight()) waitForActivity(frameTime);
  if (realtime) {
    const double now = WallSeconds();
    // Zero means no frame has run yet, so the first one starts at once. Later times are counted
    // from the schedule, not from `now`, so delays do not add up: a frame due at 10.000 but
    // reached at 10.010 leaves the next one due at about 10.017.
    if (nextFrameAt_ == 0) nextFrameAt_ = now;
    if (nextFrameAt_ > now) std::this_thread::sleep_for(std::chrono::duration<double>(nextFrameAt_ - now));
    nextFrameAt_ += frameTime;
  }
  if (beforeFrame) beforeFrame();
  player_.Step(frameTime);
  if (afterFrame) afterFrame();
  if (filmFrame) filmFrame();
  // In virtual time, pictures queued this frame are on disk before the next one, so scripts see
  // their callbacks after the same number of frames on every run.
  if (!realtime) engine::PictureWriter::Shared().WaitIdle();
}

bool ScriptRunner::Run(std::istream& in) {
  bool ok = true;
  std::string line;
  while (std::getline(in, line)) {
    // Scripts with CRLF line ends would otherwise carry the '\r' into a command's argument.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // RunLine stands left of && so that it still runs after an earlier line has failed.
    ok = RunLine(line) && ok;
  }
  return ok;
}

bool ScriptRunner::RunLine(std::string_view line) {
  const std::string_view trimmed = engine::text::Trim(line);
  if (trimmed.empty() || engine::text::StartsWith(trimmed, "//")) return true;
  if (trimmed.front() == '#') return Directive(trimmed);
  // Gets the untrimmed line because trailing spaces are part of the argument. A missing object is
  // logged but does not fail the script.
  Call(line);
  return true;
}

void ScriptRunner::Call(std::string_view line) {
  waitFrom_ = bridge_->methods().size();  // a command's own, immediate answer counts for the next wait
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // Only the first space separates: "Say  hi" passes " hi", "Say " passes an empty argument and
  // "Say" passes none.
  const size_t space = line.find(' ');
  const std::string_view target = line.substr(0, space);
  std::optional<std::string_view> argument;
  if (space != std::string_view::npos) argument = line.substr(space + 1);
  std::string objectName = managerName_;
  std::string_view method = target;
  // Searches the target alone, so the dot in "Load a.png" does not name an object. The first dot
  // splits: "A.B.C" is method "B.C" on object "A".
  if (const size_t dot = target.find('.'); dot != std::string_view::npos) {
    objectName = std::string(target.substr(0, dot));
    method = target.substr(dot + 1);
  }
  engine::GameObject* object = player_.scene().Find(objectName);
  if (!object) {
    engine::Debug::LogError("avatar-host: no active scene object named " + engine::LogText::Quoted(objectName));
    return;
  }
  engine::SendMessage(*object, method, argument);
}

bool ScriptRunner::Directive(std::string_view line) {
  using namespace engine;
  std::vector<std::string> words;
  for (auto& w : text::Split(line, ' '))
    if (!w.empty()) words.push_back(w);
  // There is at least one word, since RunLine sends only lines that start with '#'. Words split at
  // spaces, so a path cannot contain one.
  const std::string& name = words[0];
  if (name == "#frames" && words.size() == 2) {
    auto n = text::ParseInt(words[1]);
    if (!n || *n < 0) {
      Debug::LogError("avatar-host: #frames needs a frame count");
      return false;
    }
    for (int i = 0; i < *n; ++i) StepFrame();
    return true;
  }
  if (name == "#wait" && (words.size() == 2 || words.size() == 3)) {
    int limit = 600;
    if (words.size() == 3) {
      auto n = text::ParseInt(words[2]);
      if (!n || *n < 0) {
        Debug::LogError("avatar-host: #wait needs a frame count");
        return false;
      }
      limit = *n;
    }
    // A match moves waitFrom_ past itself, so two waits for one method need two callbacks. Earlier
    // callbacks are passed over too: after A then B have arrived, waiting for B means a following
    // wait for A needs a new A.
    auto arrived = [&] {
      for (size_t i = waitFrom_; i < bridge_->methods().size(); ++i)
        if (bridge_->methods()[i] == words[1]) {
          waitFrom_ = i + 1;
          return true;
        }
      return false;
    };
    // Looks before stepping, so a callback that is already there costs no frame. The look after
    // the loop covers the last frame, and a limit of 0 only looks.
    for (int i = 0; i < limit; ++i) {
      if (arrived()) return true;
      StepFrame();
    }
    if (arrived()) return true;
    Debug::LogError("avatar-host: no " + words[1] + " callback within " + std::to_string(limit) + " frames");
    return false;
  }
  if (name == "#render" && words.size() == 4) {
    auto w = text::ParseInt(words[2]);
    auto h = text::ParseInt(words[3]);
    if (!w || !h) {
      Debug::LogError("avatar-host: #render needs PATH WIDTH HEIGHT");
      return false;
    }
    if (!render) {
      Debug::LogError("avatar-host: this build cannot render");
      return false;
    }
    const auto rendered = render(words[1], *w, *h);
    if (rendered) return true;
    Debug::LogError("avatar-host: #render failed: " + rendered.error());
    return false;
  }
  if (name == "#record" && (words.size() == 5 || words.size() == 6)) {
    auto w = text::ParseInt(words[2]);
    auto h = text::ParseInt(words[3]);
    auto n = text::ParseInt(words[4]);
    if (!w || !h || !n) {
      Debug::LogError("avatar-host: #record needs PATH WIDTH HEIGHT FRAMES [SHEET]");
      return false;
    }
    if (!record) {
      Debug::LogError("avatar-host: this build cannot record");
      return false;
    }
    const auto recorded = record(words[1], *w, *h, *n, words.size() == 6 ? words[5] : std::string());
    if (recorded) return true;
    Debug::LogError("avatar-host: #record failed: " + recorded.error());
    return false;
  }
  if (name == "#camera" && (words.size() == 6 || words.size() == 7)) {
    std::optional<float> v[6];
    // Words 1 to 5 fill v[0] to v[4], and a seventh word, the yaw, fills v[5].
    for (size_t i = 0; i + 1 < words.size(); ++i) v[i] = text::ParseFloat(words[i + 1]);
    if (words.size() == 6) v[5] = 0.0f;
    engine::Camera* camera = engine::Camera::Main(player_.scene());
    // The empty checks come first, so v[4] is read only once it is known to hold a number.
    if (!v[0] || !v[1] || !v[2] || !v[3] || !v[4] || !v[5] || *v[4] <= 0 || *v[4] >= 180 || !camera) {
      Debug::LogError("avatar-host: #camera needs X Y Z PITCH FOV [YAW] (degrees, 0 < FOV < 180) and a main camera");
      return false;
    }
    camera->transform().setPosition({*v[0], *v[1], *v[2]});
    camera->transform().setEulerAngles({*v[3], *v[5], 0});
    camera->fieldOfView = *v[4];
    return true;
  }
  if (name == "#film" && (words.size() == 2 || words.size() == 3) && words[1] == "end") {
    const auto ended = filmEnd ? filmEnd() : engine::Result<void>(engine::Fail("no film running"));
    if (!ended) {
      Debug::LogError("avatar-host: #film end failed: " + ended.error());
      return false;
    }
    if (words.size() == 2) return true;
    // The sheet is made from the finished file, so this has to follow a successful filmEnd.
    auto sheet = engine::WriteWebpContactSheet(filmPath_, words[2]);
    if (sheet) return true;
    Debug::LogError("avatar-host: #film end: the contact sheet failed: " + sheet.error());
    return false;
  }
  if (name == "#film" && (words.size() == 4 || words.size() == 5)) {
    auto w = text::ParseInt(words[2]);
    auto h = text::ParseInt(words[3]);
    auto every = words.size() == 5 ? text::ParseInt(words[4]) : std::optional<int>(1);
    if (!w || !h || !every || *every < 1) {
      Debug::LogError("avatar-host: #film needs PATH WIDTH HEIGHT [EVERY], or end");
      return false;
    }
    const auto started =
        filmStart ? filmStart(words[1], *w, *h, *every) : engine::Result<void>(engine::Fail("this build cannot film"));
    if (!started) {
      Debug::LogError("avatar-host: #film failed: " + started.error());
      return false;
    }
    // Kept only after a successful start, for the contact sheet that `#film end` may ask for.
    filmPath_ = words[1];
    return true;
  }
  Debug::LogError("avatar-host: unknown directive: " + LogText::Quoted(line));
  return false;
}

}  // namespace avs
