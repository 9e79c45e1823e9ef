#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Result.h"

namespace httplib {
class Server;
}

namespace avs {

// The checker's HTTP side: serves the page and its endpoints on 127.0.0.1 from its own thread, and
// holds what the page reads (callback and log lines, the catalogue, the latest picture) and the
// presses the page sends. The scene's thread writes the state and takes the presses between frames;
// nothing here touches the scene.
//   GET  /                 the page (text/html)
//   GET  /api/catalogue    the command kinds with their units (JSON)
//   POST /api/exec?type=T&unit=U   queues a press (400 malformed, 503 when the queue is full)
//   POST /api/aid?name=M&args=A  queues one of the tool's content aids (a fixed list, see kAids)
//   GET  /api/lines?from=N the lines from the N-th on (JSON: next, lines[{kind, text}])
//   GET  /api/frame.png    the latest picture of the main camera (503 before the first)
// Requests must name the loopback host, and presses from another page's origin are refused, so that
// a web page open in the same browser cannot drive the scene.
class CheckerServer {
 public:
  static constexpr size_t kMaxPending = 256;       // presses queued between two frames
  static constexpr size_t kMaxLines = 100000;      // the tail of lines kept
  static constexpr size_t kMaxLinesPerRead = 500;  // lines in one /api/lines answer
  static constexpr size_t kMaxBody = 64 * 1024;    // request bodies (the page sends none)

  struct Press {
    int type = 0;
    int unit = 0;
  };
  // A content aid: a command of the tool's own object with its argument text.
  struct Aid {
    std::string method, args;
  };
  static const std::vector<Aid>& kAids();

  CheckerServer();
  ~CheckerServer();
  CheckerServer(const CheckerServer&) = delete;
  CheckerServer& operator=(const CheckerServer&) = delete;

  // Listens on 127.0.0.1:port (0: any free port) and serves on its own thread; the port bound.
  engine::Result<int> Start(int port);
  // Stops serving and joins the thread; also done by the destructor.
  void Stop();

  void AddLine(std::string kind, std::string text);
  void SetCatalogue(std::string json);
  void SetPicture(const std::vector<uint8_t>& png);
  // The presses queued since the last call, oldest first.
  std::vector<Press> TakePresses();
  // The aids asked for since the last call, oldest first.
  std::vector<Aid> TakeAids();

 private:
  struct Line {
    std::string kind, text;
  };
  void Route();

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<Line> lines_;
  size_t dropped_ = 0;  // lines dropped from the front of the tail; line numbers stay absolute
  std::string catalogue_ = R"({"commands":[]})";
  std::vector<uint8_t> picture_;
  std::vector<Press> pending_;
  std::vector<Aid> aids_;
};

}  // namespace avs
