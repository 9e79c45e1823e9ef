#pragma once
// A loopback HTTP server answering files by name, with a fault injectable per file and a count of
// requests per file: the one fault-injecting file server of the catalogue tests and benchmarks.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tests/engine/net/LoopbackServer.h"

namespace avs::testing {

class FaultServer {
 public:
  enum class Fault {
    None,
    NotFound,     // 404
    ServerError,  // 500
    DropMidBody,  // half the body, then the connection closes
    Stall,        // answers only after stallSeconds (past the client's time-out)
    ShortBody,    // half the body as a complete answer
    Corrupt,      // one bit of the body flipped
    Endless,      // the file, then more for as long as the client reads
    Hold,         // answered once the fault is cleared
  };
  // The bytes of file `name`, or nothing for a 404.
  using Files = std::function<std::optional<std::string>(const std::string& name)>;

  // Serves GET `pattern` (one capture group: the file's name) from `files`.
  FaultServer(const std::string& pattern, Files files) : files_(std::move(files)) {
    server_.server().Get(pattern, [this](const httplib::Request& req, httplib::Response& res) {
      Serve(req.matches[1], res);
    });
  }
  bool Start() { return server_.Start(); }
  std::string Url(std::string_view path) const { return server_.Url(path); }
  LoopbackServer& loopback() { return server_; }
  const LoopbackServer& loopback() const { return server_; }

  double stallSeconds = 10;

  void SetFault(const std::string& name, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[name] = fault;
  }
  int Hits(const std::string& name) {
    std::lock_guard lock(mutex_);
    return hits_[name];
  }
  int TotalHits() {
    std::lock_guard lock(mutex_);
    int total = 0;
    for (const auto& [name, n] : hits_) total += n;
    return total;
  }
  void ResetHits() {
    std::lock_guard lock(mutex_);
    hits_.clear();
  }

 private:
  Fault FaultOf(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto f = faults_.find(name);
    return f == faults_.end() ? Fault::None : f->second;
  }

  void Serve(const std::string& name, httplib::Response& res) {
    {
      std::lock_guard lock(mutex_);
      ++hits_[name];
    }
    Fault fault = FaultOf(name);
    while (fault == Fault::Hold && server_.Sleep(0.005)) fault = FaultOf(name);
    std::optional<std::string> found = files_(name);
    if (!found) {
      res.status = 404;
      return;
    }
    auto body = std::make_shared<std::string>(std::move(*found));
    switch (fault) {
      case Fault::None:
      case Fault::Hold:
        break;
      case Fault::NotFound:
        res.status = 404;
        return;
      case Fault::ServerError:
        res.status = 500;
        res.set_content("internal error", "text/plain");
        return;
      case Fault::DropMidBody:
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset > 0) return false;  // the connection closes mid-body
                                   sink.write(body->data(), body->size() / 2);
                                   return true;
                                 });
        return;
      case Fault::Stall:
        server_.Sleep(stallSeconds);
        break;
      case Fault::ShortBody:
        body->resize(body->size() / 2);
        break;
      case Fault::Corrupt:
        if (!body->empty()) (*body)[body->size() / 2] ^= 0x01;
        break;
      case Fault::Endless:
        res.set_chunked_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
          if (offset == 0) return sink.write(body->data(), body->size());
          const std::string more(16384, 'e');
          return sink.write(more.data(), more.size());
        });
        return;
    }
    res.set_content(*body, "application/octet-stream");
  }

  Files files_;
  std::mutex mutex_;
  std::map<std::string, Fault> faults_;
  std::map<std::string, int> hits_;
  LoopbackServer server_;  // last: it stops its handlers before the members they use go
};

}  // namespace avs::testing
