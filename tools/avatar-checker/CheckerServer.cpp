/*
 * Serves the checker page over loopback HTTP and passes data between the browser and the scene's
 * thread. Lines, catalogue and picture go out through the GET handlers; presses and aids come in
 * by POST and wait in queues until the scene's thread takes them. Handlers run on the server's
 * threads, so this shared state is touched under one mutex. Start binds, stores the port, sets the
 * routes and then launches the listening thread; Stop ends and joins it.
 */
#include "tools/avatar-checker/CheckerServer.h"

#include <algorithm>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "checker/ActionType.h"
#include "engine/text/Text.h"
#include "tools/avatar-checker/CheckerPage.h"

namespace avs {

namespace {

// The page's own addresses: the names a browser uses for the loopback server.
bool IsOwnAuthority(const std::string& value, int port, bool withScheme) {
  // The whole text must match, port included: on port 8080 a Host of localhost:8080 passes, while
  // localhost:8081 or a longer host name is refused.
  const std::string suffix = ":" + std::to_string(port);
  const std::string prefix = withScheme ? "http://" : "";
  return value == prefix + "127.0.0.1" + suffix || value == prefix + "localhost" + suffix;
}

}  // namespace

CheckerServer::CheckerServer() : server_(std::make_unique<httplib::Server>()) {}

CheckerServer::~CheckerServer() { Stop(); }

engine::Result<int> CheckerServer::Start(int port) {
  if (thread_.joinable()) return engine::Fail("avatar-checker: the server is already running");
  // Loopback only: the page drives the scene.
  const int bound =
      port > 0 ? (server_->bind_to_port("127.0.0.1", port) ? port : -1) : server_->bind_to_any_port("127.0.0.1");
  if (bound < 0) return engine::Fail("avatar-checker: cannot listen on 127.0.0.1:" + std::to_string(port));
  // Set before the thread starts, because the request check reads port_ without the lock.
  port_ = bound;
  Route();
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return bound;
}

void CheckerServer::Stop() {
  // Not joinable means never started or already stopped, so a second call, such as the
  // destructor's after an explicit Stop, does nothing.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

void CheckerServer::AddLine(std::string kind, std::string text) {
  std::lock_guard lock(mutex_);
  // The page keeps what it has read; the tool keeps a bounded tail.
  if (lines_.size() >= kMaxLines) {
    // Dropping half at once keeps the costly shift of the vector rare. At 100000 lines, 50000 go
    // and dropped_ grows by 50000, so the new line at index 50000 still has number 100000.
    const size_t drop = kMaxLines / 2;
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
    dropped_ += drop;
  }
  lines_.push_back({std::move(kind), std::move(text)});
}

void CheckerServer::SetCatalogue(std::string json) {
  std::lock_guard lock(mutex_);
  catalogue_ = std::move(json);
}

void CheckerServer::SetPicture(const std::vector<uint8_t>& png) {
  std::lock_guard lock(mutex_);
  picture_ = png;
}

std::vector<CheckerServer::Press> CheckerServer::TakePresses() {
  std::vector<Press> presses;
  std::lock_guard lock(mutex_);
  // Swapping empties the queue and hands over its content in one short hold of the lock; a press
  // that arrives later waits for the next call.
  presses.swap(pending_);
  return presses;
}

const std::vector<CheckerServer::Aid>& CheckerServer::kAids() {
  static const std::vector<Aid> aids = {
      {"ListBones", ""}, {"SpringBones", ""}, {"ApplySpringBones", "strict"}, {"ApplySpringBones", "loose"}};
  return aids;
}

std::vector<CheckerServer::Aid> CheckerServer::TakeAids() {
  std::vector<Aid> aids;
  std::lock_guard lock(mutex_);
  aids.swap(aids_);
  return aids;
}

void CheckerServer::Route() {
  httplib::Server& s = *server_;
  s.set_payload_max_length(kMaxBody);
  s.set_read_timeout(5, 0);
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // A page of another site cannot reach the scene through the user's browser: the Host header must
    // name the loopback server (no rebound DNS name) and a press must come from the page itself.
    const bool ownHost = IsOwnAuthority(req.get_header_value("Host"), port_, false);
    // Browsers leave Origin out of plain page loads, so its absence is accepted; when present it
    // must match.
    const bool ownOrigin = !req.has_header("Origin") || IsOwnAuthority(req.get_header_value("Origin"), port_, true);
    if (ownHost && ownOrigin) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content("forbidden: not this checker's page", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  s.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(CheckerPage(), "text/html; charset=utf-8");
  });
  s.Get("/api/catalogue", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    res.set_content(catalogue_, "application/json");
  });
  s.Post("/api/exec", [this](const httplib::Request& req, httplib::Response& res) {
    const auto type = engine::text::ParseInt(req.get_param_value("type"));
    const auto unit = engine::text::ParseInt(req.get_param_value("unit"));
    // The type is checked against its upper bound, the unit only against zero: whoever takes the
    // press must check that the unit exists.
    if (!type || !unit || *type < 0 || *type >= kActionTypeCount || *unit < 0) {
      res.status = 400;
      res.set_content("exec: type and unit must be numbers of the catalogue", "text/plain");
      return;
    }
    std::lock_guard lock(mutex_);
    if (pending_.size() >= kMaxPending) {
      res.status = 503;
      res.set_content("exec: too many presses waiting for the scene", "text/plain");
      return;
    }
    pending_.push_back({*type, *unit});
    res.set_content("queued", "text/plain");
  });
  s.Post("/api/aid", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.get_param_value("name"), args = req.get_param_value("args");
    for (const Aid& aid : kAids())
      if (aid.method == name && aid.args == args) {
        std::lock_guard lock(mutex_);
        if (pending_.size() + aids_.size() >= kMaxPending) {
          res.status = 503;
          res.set_content("aid: too many presses waiting for the scene", "text/plain");
          return;
        }
        aids_.push_back(aid);
        res.set_content("queued", "text/plain");
        return;
      }
    res.status = 400;
    res.set_content("aid: not one of the checker's aids", "text/plain");
  });
  s.Get("/api/lines", [this](const httplib::Request& req, httplib::Response& res) {
    const auto asked = engine::text::ParseInt(req.get_param_value("from"));
    nlohmann::json lines = nlohmann::json::array();
    std::lock_guard lock(mutex_);
    // Line numbers count every line ever added; a reader behind the kept tail resumes at its start.
    const size_t end = dropped_ + lines_.size();
    // With 50000 lines dropped and 1000 kept, from=0 moves up to 50000, the answer holds 500 lines
    // and next is 50500. An unparsable or negative number counts as 0, and one past the end gives
    // an empty list with next at 51000.
    const size_t from = std::clamp(static_cast<size_t>(std::max(0, asked.value_or(0))), dropped_, end);
    size_t next = from;
    for (; next < end && lines.size() < kMaxLinesPerRead; ++next) {
      const Line& line = lines_[next - dropped_];
      lines.push_back({{"kind", line.kind}, {"text", line.text}});
    }
    // The replace handler swaps invalid UTF-8 in a line for a substitute character, where the
    // default would throw.
    res.set_content(
        nlohmann::json{{"next", next}, {"lines", lines}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
        "application/json");
  });
  s.Get("/api/frame.png", [this](const httplib::Request&, httplib::Response& res) {
    // The path stays the same while the picture changes, so a cached copy would show an old frame.
    res.set_header("Cache-Control", "no-store");
    std::lock_guard lock(mutex_);
    if (picture_.empty()) {
      res.status = 503;
      return;
    }
    res.set_content(reinterpret_cast<const char*>(picture_.data()), picture_.size(), "image/png");
  });
}

}  // namespace avs
