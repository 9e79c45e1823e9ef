#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>
#include <sys/socket.h>

namespace avs::testing {

// A real HTTP server (or the HTTPS server it is given) on 127.0.0.1 at a free port, serving from a
// thread of its own for the life of the object. Register routes on server() before Start().
// Handlers that wait must poll stopping() (or use Sleep) so the destructor never waits long for them.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
      : owned_(std::move(server)), server_(*owned_) {
    server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server_.set_tcp_nodelay(true);  // headers and body go out as separate writes
    server_.set_socket_options([this](socket_t sock) {
      httplib::default_socket_options(sock);
      socket_ = sock;
    });
  }
  ~LoopbackServer() {
    stopping_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return server_; }

  // Binds (the socket listens from here on, so no request can race the thread) and serves.
  bool Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    // The library listens with a backlog of 5; a burst of parallel connects would lose SYNs (and
    // wait a second for their retry). Listening again only raises the backlog.
    if (socket_ != INVALID_SOCKET) ::listen(socket_, 128);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server that is already running: wait for it, or the destructor would
    // wait for ever on a thread that starts accepting after stop() was called.
    for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server_.is_running();
  }

  int port() const { return port_; }
  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  bool stopping() const { return stopping_; }
  // Sleeps up to `seconds`, returning early (false) once the server is being stopped.
  bool Sleep(double seconds) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (stopping_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  std::unique_ptr<httplib::Server> owned_;
  httplib::Server& server_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
  socket_t socket_ = INVALID_SOCKET;
};

}  // namespace avs::testing
