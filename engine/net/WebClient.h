#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/TaskPool.h"
#include "engine/net/WebRequest.h"

namespace engine {

// Runs web requests on libcurl's multi interface without ever blocking the frame. Only http, https
// (peer and host verified against the system CA store) and file URLs are fetched; redirects are
// followed within http/https (and within https for an https request). Time-outs, the body size
// limit, the bytes in flight across transfers and the number of parallel transfers come from Settings::Current(), read
// when a request leaves the queue.
//
// It also runs tasks: work for a worker thread whose completion comes back like a request's.
//
// Threading: Get, RunTask, Poll, WaitForActivity and Abort are called on the engine thread;
// completions run on that thread, from inside Poll and nowhere else (never from inside Get).
// Completions may start or abort requests, but must not destroy the client. The transfers
// themselves run on a network thread of the client's own (started with the first transfer), so
// that they advance while a frame builds; Poll hands it the requests that leave the queue (up to
// twice the parallel transfers: those beyond them wait there and start as soon as a slot frees)
// and takes back those that ended, in the order they ended.
class WebClient {
 public:
  WebClient();
  // Aborts everything still in flight; no completion runs.
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // The client the engine's frame loop polls.
  static WebClient& Main();

  // Queues a GET of `url`. `onComplete` (may be empty) runs once, from a later Poll, when the
  // request succeeds or fails. A URL whose scheme is not allowed fails without being fetched.
  std::shared_ptr<WebRequest> Get(std::string url, WebRequest::Completion onComplete = {},
                                  WebRequest::Options options = {});

  // Work on the body of a transfer that succeeded, on a worker thread.
  using BodyWork = std::function<void(std::vector<uint8_t>& body)>;
  // Like Get, and once the transfer has succeeded `work` runs on a worker with its body (data() is
  // then empty) as soon as the body is in, without waiting for a Poll. The completion runs from a
  // Poll once the work has ended, in the order of a task that the transfer's own completion would
  // have started (RunTask from inside it). A transfer that fails runs no work and completes as
  // Get's do. Abort drops the completion (work already running runs on). `first` queues the work
  // ahead of the workers' queued jobs (for what the frame waits on; the rest, a prefetch, waits).
  std::shared_ptr<WebRequest> GetThenRun(std::string url, BodyWork work, WebRequest::Completion onComplete,
                                         WebRequest::Options options = {}, bool first = false);

  // Runs `work` on a worker thread, then `onComplete` on the engine thread from a later Poll, like a
  // request's completion (the request succeeds, its URL "task:"). A task counts as pending, wakes
  // WaitForActivity when its work ends, and its completion runs after those of the tasks started
  // before it. `work` shares nothing with the engine thread but what it captured; the completion
  // reads what the work left there. Abort drops the completion (work already running runs on).
  std::shared_ptr<WebRequest> RunTask(std::function<void()> work, WebRequest::Completion onComplete);
  // The threads that run the tasks' work (started on first use, and kept while the client lives):
  // a task's work may spread its parts over them with TaskPool::ForEach. Asked on the engine thread.
  TaskPool& workers();

  // Runs `step` from the next Poll, even when asked from inside a completion (which a request
  // refused by Get would complete in the same Poll): for work spread over frames. It counts as
  // pending and makes WaitForActivity return at once; Abort of the request it returns drops it.
  std::shared_ptr<WebRequest> NextPoll(std::function<void()> step);
  // Polls so far: a frame's share of work can be counted per Poll.
  uint64_t pollCount() const { return polls_; }

  // Once per frame: starts queued requests while slots are free, advances every transfer without
  // waiting, and delivers the completions of the requests that ended.
  void Poll();

  // Blocks up to `seconds` until a transfer or a task's work ends; returns at once, false, when
  // nothing is in flight, and at once, true, when Poll has work waiting.
  // For a host that lets a frame wait for its downloads.
  bool WaitForActivity(double seconds);
  // Blocks up to `seconds` until the work of every task started so far has ended (their completions
  // then all run from the next Poll); false when time ran out. For runs driven by virtual time, so
  // that a load takes the same number of frames however fast the workers are.
  bool WaitForTasks(double seconds);

  // Ends `request` now: it leaves the queue or the multi handle, its state becomes Aborted and its
  // completion never runs. Aborting a request that has already ended does nothing.
  void Abort(WebRequest& request);
  void AbortAll();

  // Requests and tasks queued, running, or ended with their completion not yet delivered.
  size_t pendingCount() const { return pending_; }
  bool busy() const { return pending_ > 0; }
  // Body bytes held by requests whose completion has not run yet; never above the settings'
  // maxDownloadBytesInFlight (a transfer that would pass it fails).
  int64_t bytesInFlight() const { return inFlight_.load(std::memory_order_relaxed); }

 private:
  using RequestPtr = std::shared_ptr<WebRequest>;
  // A transfer the network thread has let go of: ended, or taken out after an Abort.
  struct Ended {
    WebRequest* request = nullptr;
    long status = 0;
    std::string error;  // empty when it succeeded
    std::chrono::steady_clock::time_point at;
    std::shared_ptr<std::atomic<bool>> workDone;  // set when its body's work was started
  };

  bool Start(WebRequest& request);
  void Fail(WebRequest& request, std::string error);
  // On the network thread: the error text of a transfer curl has ended (empty when it succeeded).
  static std::string Outcome(const WebRequest& request, int curlCode, long status, const std::string& detail);
  // On the network thread: starts the body's work of a transfer that succeeded.
  void StartBodyWork(WebRequest& request, Ended& ended);
  // Hands queued requests to the network thread while fewer than twice the slots are there.
  void FillSlots();
  // Takes in the transfers the network thread has let go of.
  void TakeEnded();
  // Hands a command to the network thread (a transfer to add, or one to take out) and wakes it.
  void Send(WebRequest& request, bool add);
  void NetworkLoop();
  void Deliver();
  void CollectTasks();
  bool TaskEnded() const;
  void MarkDone(WebRequest& request, WebRequest::State state);
  static size_t WriteBody(char* bytes, size_t size, size_t count, void* user);

  void* multi_ = nullptr;  // the network thread's once that runs
  std::deque<RequestPtr> queue_;
  std::vector<RequestPtr> running_;  // handed to the network thread, taking a slot
  std::vector<RequestPtr> leaving_;  // aborted while there, kept until it lets go of them
  std::deque<RequestPtr> tasks_;  // tasks whose completion is not delivered yet, oldest first
  std::unique_ptr<TaskPool> pool_;  // started with the first task
  std::deque<RequestPtr> ended_;  // transfer over, completion not yet delivered
  std::deque<RequestPtr> nextPoll_;  // NextPoll steps, delivered from the next Poll
  uint64_t polls_ = 0;
  size_t pending_ = 0;
  std::atomic<int64_t> inFlight_{0};
  bool polling_ = false;

  // Shared with the network thread (and the workers, which wake waits on activity_) under lock_.
  std::mutex lock_;
  std::condition_variable activity_;                    // a transfer or a task's work ended
  std::vector<std::pair<WebRequest*, bool>> commands_;  // in order; true: add the transfer
  std::vector<Ended> letGo_;                            // in the order they ended
  size_t bodyWorks_ = 0;                                // bodies' work started and not ended
  bool stop_ = false;
  std::vector<Ended> taken_;  // the engine thread's, reused
  std::thread network_;
};

}  // namespace engine
