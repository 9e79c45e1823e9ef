#include "engine/net/WebClient.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include <curl/curl.h>
#include <sys/stat.h>

#include "engine/core/Settings.h"
#include "engine/net/Url.h"

namespace engine {

namespace {

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

constexpr size_t kMostWorkers = 4;

// A time-out from the settings in milliseconds; a value that is not a positive finite number falls
// back to the default, so no transfer ever runs without a limit.
long TimeoutMs(double seconds, double fallback) {
  if (!std::isfinite(seconds) || seconds <= 0) seconds = fallback;
  return static_cast<long>(std::clamp(std::ceil(seconds * 1000.0), 1.0, 86400000.0));
}

std::string TooLargeText(int64_t limit) {
  return "response larger than the limit of " + std::to_string(limit) + " bytes";
}

// curl's reading of a file URL, checked before anything is read: only a regular file within the
// size limit is fetched (a FIFO or a device would block the frame or never end). A missing file is
// left to curl, which reports it like any other read failure.
bool CheckFileUrl(const std::string& url, int64_t limit, std::string& error) {
  CURLU* parsed = curl_url();
  if (!parsed) {
    error = "out of memory";
    return false;
  }
  char* path = nullptr;
  bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK;
  if (!ok) {
    error = "malformed file URL";
  } else {
    struct stat info {};
    if (::stat(path, &info) == 0) {
      if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        ok = false;
      } else if (info.st_size > limit) {
        error = TooLargeText(limit);
        ok = false;
      }
    }
  }
  curl_free(path);
  curl_url_cleanup(parsed);
  return ok;
}

}  // namespace

WebClient::WebClient() {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
}

WebClient::~WebClient() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  if (network_.joinable()) {
    curl_multi_wakeup(Multi(multi_));
    network_.join();  // it takes out and frees every transfer it still runs
  }
  pool_.reset();  // the work still queued runs to its end before the client it wakes goes away
  AbortAll();
  if (multi_) curl_multi_cleanup(Multi(multi_));
}

WebClient& WebClient::Main() {
  static WebClient client;
  return client;
}

std::shared_ptr<WebRequest> WebClient::Get(std::string url, WebRequest::Completion onComplete,
                                           WebRequest::Options options) {
  auto request = std::make_shared<WebRequest>(std::move(url), std::move(onComplete), options);
  ++pending_;
  std::string scheme = url::Scheme(request->url_);
  if (scheme.empty()) {
    request->error_ = "not an absolute URL";
  } else if (!url::IsFetchableScheme(scheme) || (scheme == "file" && !options.allowFileUrls)) {
    request->error_ = "URL scheme not allowed: " + scheme;
  }
  if (!request->error_.empty()) {
    // Refused before anything is fetched; reported from the next Poll like every other outcome.
    request->finished_ = true;
    ended_.push_back(request);
  } else {
    queue_.push_back(request);
  }
  return request;
}

std::shared_ptr<WebRequest> WebClient::GetThenRun(std::string url, BodyWork work, WebRequest::Completion onComplete,
                                                  WebRequest::Options options, bool first) {
  workers();  // the network thread hands the work to them
  auto request = Get(std::move(url), std::move(onComplete), options);
  request->bodyWork_ = std::move(work);
  request->bodyWorkFirst_ = first;
  return request;
}

std::shared_ptr<WebRequest> WebClient::RunTask(std::function<void()> work, WebRequest::Completion onComplete) {
  auto request = std::make_shared<WebRequest>("task:", std::move(onComplete), WebRequest::Options{});
  ++pending_;
  request->state_ = WebRequest::State::Running;
  request->started_ = true;
  request->startedAt_ = WebRequest::Clock::now();
  request->taskDone_ = std::make_shared<std::atomic<bool>>(false);
  request->taskPoll_ = polls_;
  tasks_.push_back(request);
  workers().Submit([this, work = std::move(work), done = request->taskDone_]() mutable {
    work();
    work = nullptr;  // what it captured goes before the engine thread may read the results
    done->store(true, std::memory_order_release);
    { std::lock_guard<std::mutex> hold(lock_); }  // a wait that has just checked sees it, or is woken
    activity_.notify_all();
  });
  return request;
}

TaskPool& WebClient::workers() {
  // Enough threads that the bundles of one load are read side by side; few enough to leave the
  // frame and the rest of the process their cores.
  if (!pool_) pool_ = std::make_unique<TaskPool>(TaskPool::ThreadsForMachine(kMostWorkers));
  return *pool_;
}

std::shared_ptr<WebRequest> WebClient::NextPoll(std::function<void()> step) {
  auto request = std::make_shared<WebRequest>(
      "next:", [step = std::move(step)](WebRequest&) { step(); }, WebRequest::Options{});
  ++pending_;
  request->finished_ = true;
  nextPoll_.push_back(request);
  return request;
}

bool WebClient::TaskEnded() const {
  if (tasks_.empty()) return false;
  const WebRequest& front = *tasks_.front();
  return front.isDone() || front.taskDone_->load(std::memory_order_acquire);
}

void WebClient::CollectTasks() {
  // In start order: a task whose work ended waits for the tasks before it, and one started from
  // this Poll's completions waits for the next Poll.
  while (TaskEnded()) {
    if (polling_ && tasks_.front()->taskPoll_ == polls_ && !tasks_.front()->isDone()) break;
    RequestPtr task = std::move(tasks_.front());
    tasks_.pop_front();
    if (task->isDone()) continue;  // aborted
    if (!task->finished_) {        // a transfer's keeps the time it ended
      task->finished_ = true;
      task->finishedAt_ = WebRequest::Clock::now();
    }
    ended_.push_back(std::move(task));
  }
}

void WebClient::Poll() {
  if (polling_ || !multi_) return;  // a completion that polls again does nothing
  polling_ = true;
  ++polls_;
  for (RequestPtr& step : nextPoll_) ended_.push_back(std::move(step));
  nextPoll_.clear();
  TakeEnded();
  FillSlots();
  CollectTasks();
  Deliver();
  // The transfers whose body's work has already ended complete now, in their place among the tasks.
  CollectTasks();
  Deliver();
  // What the completions asked for starts now rather than from the next Poll: its connection is
  // made while the frame runs.
  FillSlots();
  polling_ = false;
}

void WebClient::TakeEnded() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (letGo_.empty()) return;
    taken_.swap(letGo_);
  }
  for (Ended& ended : taken_) {
    const auto same = [&](const RequestPtr& r) { return r.get() == ended.request; };
    if (auto it = std::find_if(running_.begin(), running_.end(), same); it != running_.end()) {
      RequestPtr request = std::move(*it);
      running_.erase(it);
      request->status_ = ended.status;
      request->error_ = std::move(ended.error);
      request->finished_ = true;
      request->finishedAt_ = ended.at;
      if (ended.workDone) {
        request->taskDone_ = std::move(ended.workDone);
        request->toTasks_ = true;
      }
      ended_.push_back(std::move(request));
    } else if (auto gone = std::find_if(leaving_.begin(), leaving_.end(), same); gone != leaving_.end()) {
      leaving_.erase(gone);  // aborted: nothing to deliver
    }
  }
  taken_.clear();
}

void WebClient::Send(WebRequest& request, bool add) {
  if (stop_) return;  // the client is going away: the network thread has freed every transfer
  {
    std::lock_guard<std::mutex> hold(lock_);
    commands_.emplace_back(&request, add);
  }
  if (!network_.joinable()) network_ = std::thread([this] { NetworkLoop(); });
  curl_multi_wakeup(Multi(multi_));
}

void WebClient::NetworkLoop() {
  CURLM* multi = Multi(multi_);
  std::vector<std::pair<WebRequest*, bool>> commands;
  std::vector<WebRequest*> transfers;  // in the multi handle
  std::deque<WebRequest*> waiting;     // handed over while every slot was taken, in order
  std::vector<Ended> ended;
  const auto takeOut = [&](WebRequest& request) {
    CURL* easy = static_cast<CURL*>(request.easy_);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    request.easy_ = nullptr;
    std::erase(transfers, &request);
  };
  const auto drop = [&](WebRequest& request) {  // one still waiting
    curl_easy_cleanup(static_cast<CURL*>(request.easy_));
    request.easy_ = nullptr;
    std::erase(waiting, &request);
  };
  // A slot that frees is taken here at once, rather than once a Poll has heard of it.
  const auto fill = [&] {
    while (!waiting.empty() && transfers.size() < waiting.front()->slots_) {
      WebRequest* request = waiting.front();
      waiting.pop_front();
      if (curl_multi_add_handle(multi, static_cast<CURL*>(request->easy_)) == CURLM_OK) {
        transfers.push_back(request);
      } else {
        curl_easy_cleanup(static_cast<CURL*>(request->easy_));
        request->easy_ = nullptr;
        ended.push_back(Ended{request, 0, "cannot start the transfer", WebRequest::Clock::now(), nullptr});
      }
    }
  };
  for (;;) {
    bool stopping = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping = stop_;
      commands.swap(commands_);
    }
    // In the order they were sent: a request taken out is never one added after it.
    for (auto [request, add] : commands) {
      if (add) {
        waiting.push_back(request);
      } else if (std::find(transfers.begin(), transfers.end(), request) != transfers.end()) {
        takeOut(*request);
        ended.push_back(Ended{request, 0, "aborted", WebRequest::Clock::now(), nullptr});
      } else if (std::find(waiting.begin(), waiting.end(), request) != waiting.end()) {
        drop(*request);
        ended.push_back(Ended{request, 0, "aborted", WebRequest::Clock::now(), nullptr});
      }
    }
    commands.clear();
    fill();
    if (stopping) break;
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      WebRequest* request = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&request));
      if (!request) continue;
      const CURLcode code = message->data.result;
      Ended done{request, 0, {}, WebRequest::Clock::now(), nullptr};
      curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &done.status);
      done.error = Outcome(*request, code, done.status, request->curlError_);
      takeOut(*request);
      if (done.error.empty() && request->bodyWork_) StartBodyWork(*request, done);
      ended.push_back(std::move(done));
    }
    fill();
    if (!ended.empty()) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        for (Ended& e : ended) letGo_.push_back(std::move(e));
      }
      ended.clear();
      activity_.notify_all();
    }
    // Until a socket is ready, a curl timer is due, or the engine thread sends a command.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  while (!transfers.empty()) takeOut(*transfers.back());
  while (!waiting.empty()) drop(*waiting.back());
}

void WebClient::StartBodyWork(WebRequest& request, Ended& ended) {
  std::vector<uint8_t> body;
  {
    std::lock_guard<std::mutex> hold(request.bodyLock_);
    if (request.abandoned_) return;  // aborted: its completion never runs
    body = std::move(request.data_);
    request.data_.clear();
  }
  ended.workDone = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++bodyWorks_;
  }
  auto job = [this, work = std::move(request.bodyWork_), body = std::move(body), done = ended.workDone]() mutable {
    work(body);
    work = nullptr;  // as a task's: what it captured goes before the engine thread reads the results
    body = {};
    done->store(true, std::memory_order_release);
    {
      std::lock_guard<std::mutex> hold(lock_);
      --bodyWorks_;
    }
    activity_.notify_all();
  };
  if (request.bodyWorkFirst_)
    pool_->SubmitFirst(std::move(job));
  else
    pool_->Submit(std::move(job));
}

bool WebClient::WaitForActivity(double seconds) {
  if (!multi_) return false;
  if (!ended_.empty() || !nextPoll_.empty() || TaskEnded()) return true;
  if (running_.empty() && tasks_.empty()) return !queue_.empty();
  std::unique_lock<std::mutex> hold(lock_);
  const auto ready = [this] { return !letGo_.empty() || TaskEnded(); };
  if (ready()) return true;
  if (!std::isfinite(seconds) || seconds <= 0) return false;
  return activity_.wait_for(hold, std::chrono::duration<double>(std::min(seconds, 60.0)), ready);
}

bool WebClient::WaitForTasks(double seconds) {
  // The bodies' work started on the network thread counts too, taken in by a Poll or not yet.
  const auto ended = [this] {
    if (bodyWorks_ > 0) return false;
    for (const RequestPtr& task : tasks_)
      if (!task->isDone() && !task->taskDone_->load(std::memory_order_acquire)) return false;
    return true;
  };
  if (!multi_) return true;
  std::unique_lock<std::mutex> hold(lock_);
  if (ended()) return true;
  if (!(seconds > 0)) return false;
  return activity_.wait_for(hold, std::chrono::duration<double>(std::min(seconds, 60.0)), ended);
}

void WebClient::Abort(WebRequest& request) {
  if (request.isDone()) return;
  auto it = std::find_if(running_.begin(), running_.end(), [&](const RequestPtr& r) { return r.get() == &request; });
  if (it != running_.end()) {
    // Still the network thread's: its body is left alone from here on, and the request is kept
    // until the thread lets go of it.
    {
      std::lock_guard<std::mutex> hold(request.bodyLock_);
      request.abandoned_ = true;
    }
    leaving_.push_back(std::move(*it));
    running_.erase(it);
    Send(request, false);
  }
  request.error_ = "aborted";
  request.onComplete_ = nullptr;
  MarkDone(request, WebRequest::State::Aborted);
  // Stale entries left in queue_ or ended_ are skipped there by their state.
}

void WebClient::AbortAll() {
  std::vector<RequestPtr> all(queue_.begin(), queue_.end());
  all.insert(all.end(), running_.begin(), running_.end());
  all.insert(all.end(), ended_.begin(), ended_.end());
  all.insert(all.end(), tasks_.begin(), tasks_.end());
  all.insert(all.end(), nextPoll_.begin(), nextPoll_.end());
  for (const RequestPtr& r : all) Abort(*r);
  if (stop_) leaving_.clear();  // the destructor has stopped the network thread, which freed every transfer
  tasks_.clear();
  queue_.clear();
  running_.clear();
  ended_.clear();
  nextPoll_.clear();
}

bool WebClient::Start(WebRequest& request) {
  const Settings& settings = Settings::Current();
  const Settings defaults;
  request.maxBytes_ = settings.maxDownloadBytes > 0 ? settings.maxDownloadBytes : defaults.maxDownloadBytes;
  if (request.options_.maxBytes > 0) request.maxBytes_ = std::min(request.maxBytes_, request.options_.maxBytes);
  request.maxInFlight_ = settings.maxDownloadBytesInFlight;
  request.slots_ = static_cast<size_t>(std::max(1, settings.maxParallelDownloads));
  request.inFlight_ = &inFlight_;
  request.started_ = true;
  request.startedAt_ = WebRequest::Clock::now();

  std::string scheme = url::Scheme(request.url_);
  std::string error;
  if (scheme == "file" && !CheckFileUrl(request.url_, request.maxBytes_, error)) {
    Fail(request, std::move(error));
    return false;
  }
  CURL* easy = curl_easy_init();
  if (!easy) {
    Fail(request, "out of memory");
    return false;
  }
  request.easy_ = easy;
  request.curlError_[0] = '\0';
  // A body of a known size (a bundle's listed one) is given its room here, from the engine thread's
  // memory, which the bodies before it gave back: the network thread's own would take fresh pages
  // for every body.
  if (request.options_.maxBytes > 0) request.data_.reserve(static_cast<size_t>(request.maxBytes_));
  const char* protocols = scheme == "file" ? "file" : "http,https";
  curl_easy_setopt(easy, CURLOPT_URL, request.url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  // An https request never continues over plain http.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, TimeoutMs(settings.connectTimeoutSeconds, defaults.connectTimeoutSeconds));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, TimeoutMs(settings.totalTimeoutSeconds, defaults.totalTimeoutSeconds));
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes_));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebClient::WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.curlError_);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "avatarscene");
  request.state_ = WebRequest::State::Running;
  Send(request, true);
  return true;
}

void WebClient::Fail(WebRequest& request, std::string error) {
  request.error_ = std::move(error);
  request.finished_ = true;
  request.finishedAt_ = WebRequest::Clock::now();
}

std::string WebClient::Outcome(const WebRequest& request, int curlCode, long status, const std::string& detail) {
  const auto code = static_cast<CURLcode>(curlCode);
  if (request.overInFlight_)
    return "downloads in flight would pass the limit of " + std::to_string(request.maxInFlight_) + " bytes";
  if (request.overLimit_ || code == CURLE_FILESIZE_EXCEEDED) return TooLargeText(request.maxBytes_);
  if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (!detail.empty() && detail != text) text += ": " + detail;
    return text;
  }
  // An error status, or a redirect that could not be followed: its body is not the resource.
  if (url::Scheme(request.url_) != "file" && (status < 200 || status >= 300))
    return "HTTP status " + std::to_string(status);
  return {};
}

void WebClient::FillSlots() {
  // As many again as there are slots wait on the network thread, which starts each as a slot frees.
  const size_t limit = static_cast<size_t>(std::max(1, Settings::Current().maxParallelDownloads));
  while (!queue_.empty() && running_.size() < 2 * limit) {
    RequestPtr request = std::move(queue_.front());
    queue_.pop_front();
    if (request->state_ != WebRequest::State::Queued) continue;  // aborted while queued
    if (Start(*request))
      running_.push_back(std::move(request));
    else
      ended_.push_back(std::move(request));
  }
}

void WebClient::Deliver() {
  // Completions may queue, abort or end other requests; each one is taken off the list first.
  while (!ended_.empty()) {
    RequestPtr request = std::move(ended_.front());
    ended_.pop_front();
    if (request->isDone()) continue;  // aborted after its transfer ended
    if (request->toTasks_) {
      // Where a task started from its completion would stand; it completes once its work has ended.
      request->toTasks_ = false;
      tasks_.push_back(std::move(request));
      continue;
    }
    MarkDone(*request, request->error_.empty() ? WebRequest::State::Succeeded : WebRequest::State::Failed);
    WebRequest::Completion completion = std::move(request->onComplete_);
    request->onComplete_ = nullptr;
    if (completion) completion(*request);
  }
}

void WebClient::MarkDone(WebRequest& request, WebRequest::State state) {
  request.state_ = state;
  if (!request.finished_) {
    request.finished_ = true;
    request.finishedAt_ = WebRequest::Clock::now();
  }
  if (pending_ > 0) --pending_;
  if (request.inFlight_) request.inFlight_->fetch_sub(request.bytesReceived(), std::memory_order_relaxed);
  request.inFlight_ = nullptr;
}

// On the network thread.
size_t WebClient::WriteBody(char* bytes, size_t size, size_t count, void* user) {
  auto& request = *static_cast<WebRequest*>(user);
  const size_t n = size * count;
  const auto added = static_cast<int64_t>(n);
  std::lock_guard<std::mutex> hold(request.bodyLock_);
  if (request.abandoned_) return 0;
  if (request.contentLength_.load(std::memory_order_relaxed) < 0 && request.easy_) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(static_cast<CURL*>(request.easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
            CURLE_OK &&
        length >= 0) {
      request.contentLength_.store(length, std::memory_order_relaxed);
      if (length <= request.maxBytes_ && request.data_.empty()) request.data_.reserve(static_cast<size_t>(length));
    }
  }
  const int64_t received = request.bytesReceived_.load(std::memory_order_relaxed);
  if (received + added > request.maxBytes_) {
    request.overLimit_ = true;
    return 0;  // curl ends the transfer with a write error
  }
  // Counted before the copy, so that the transfers together never pass the limit.
  int64_t inFlight = request.inFlight_->load(std::memory_order_relaxed);
  do {
    if (inFlight + added > request.maxInFlight_) {
      request.overInFlight_ = true;
      return 0;
    }
  } while (!request.inFlight_->compare_exchange_weak(inFlight, inFlight + added, std::memory_order_relaxed));
  // As bytes, so that the insert is one copy rather than a conversion per element.
  const auto* body = reinterpret_cast<const uint8_t*>(bytes);
  request.data_.insert(request.data_.end(), body, body + n);
  request.bytesReceived_.store(received + added, std::memory_order_relaxed);
  return n;
}

}  // namespace engine
