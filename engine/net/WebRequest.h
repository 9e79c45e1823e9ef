#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class WebClient;

// One GET, run by a WebClient. The client fills it in; callers read it, on the engine thread, from
// its completion callback or once isDone() is true (the progress counts at any time). Every failure ends with state
// Failed and a non-empty error() text; nothing is left waiting for ever (the connect and total time-outs apply).
class WebRequest {
 public:
  enum class State {
    Queued,     // waiting to be handed to the network thread (at most twice the download slots are)
    Running,    // handed over: in transfer, waiting there for a free slot, or finished with its
                // completion not yet delivered
    Succeeded,  // the whole body arrived with an HTTP status 2xx (after redirects), or a file was read
    Failed,     // error() says why
    Aborted,    // WebClient::Abort (or the client went away); its completion never runs
  };
  using Completion = std::function<void(WebRequest&)>;

  // Per-request limits on top of the settings.
  struct Options {
    // A location taken from a record fetched over http(s) must stay http(s): clear this for it.
    bool allowFileUrls = true;
    // The largest body accepted, when below the settings' limit (a bundle's listed size); 0 for
    // the settings' limit.
    int64_t maxBytes = 0;
  };

  WebRequest(std::string url, Completion onComplete, Options options);
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& url() const { return url_; }
  State state() const { return state_; }
  // True once the request has ended: succeeded, failed or aborted.
  bool isDone() const { return state_ == State::Succeeded || state_ == State::Failed || state_ == State::Aborted; }
  bool succeeded() const { return state_ == State::Succeeded; }
  // The final HTTP status (after redirects); 0 for file URLs and when no response arrived.
  long status() const { return status_; }
  // The response body (also kept for an HTTP error status, up to the size limit).
  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t> TakeData() { return std::move(data_); }
  std::string text() const { return std::string(data_.begin(), data_.end()); }
  // Empty unless Failed or Aborted.
  const std::string& error() const { return error_; }

  // Progress: body bytes received so far, and the announced length (-1 while unknown).
  int64_t bytesReceived() const { return bytesReceived_.load(std::memory_order_relaxed); }
  int64_t contentLength() const { return contentLength_.load(std::memory_order_relaxed); }
  // Seconds from the start of the transfer (leaving the queue) to its end, or to now while running;
  // 0 while queued or when refused before starting.
  double elapsedSeconds() const;

 private:
  friend class WebClient;
  using Clock = std::chrono::steady_clock;

  std::string url_;
  Completion onComplete_;
  Options options_;
  State state_ = State::Queued;
  long status_ = 0;
  std::vector<uint8_t> data_;
  std::string error_;
  // Written by the client's network thread while the transfer runs.
  std::atomic<int64_t> bytesReceived_{0};
  std::atomic<int64_t> contentLength_{-1};
  int64_t maxBytes_ = 0;
  int64_t maxInFlight_ = 0;  // the settings' limit on the bytes in flight, when the transfer started
  size_t slots_ = 1;         // the settings' parallel transfers, when it started
  bool overLimit_ = false;
  bool overInFlight_ = false;
  // Held by the network thread while it adds to the body, and by Abort, after which the body is
  // not touched again (an aborted request may be read at once).
  std::mutex bodyLock_;
  bool abandoned_ = false;
  std::atomic<int64_t>* inFlight_ = nullptr;  // the client's count of body bytes held by unfinished requests
  bool started_ = false;
  bool finished_ = false;
  Clock::time_point startedAt_{};
  Clock::time_point finishedAt_{};
  std::shared_ptr<std::atomic<bool>> taskDone_;  // a task's: set by the worker when its work ends
  uint64_t taskPoll_ = 0;                        // RunTask's: the client's Poll count when it started
  std::function<void(std::vector<uint8_t>&)> bodyWork_;  // WebClient::GetThenRun's; the network thread's
  bool bodyWorkFirst_ = false;
  bool toTasks_ = false;  // its work runs: the completion waits for it in the tasks' order
  void* easy_ = nullptr;  // the curl easy handle; the network thread's once the transfer is handed over
  char curlError_[256] = {};
};

}  // namespace engine
