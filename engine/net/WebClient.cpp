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
  pool_.reset();  // the work still queued runs to its end before the multi handle it wakes goes away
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

std::shared_ptr<WebRequest> WebClient::RunTask(std::function<void()> work, WebRequest::Completion onComplete) {
  auto request = std::make_shared<WebRequest>("task:", std::move(onComplete), WebRequest::Options{});
  ++pending_;
  request->state_ = WebRequest::State::Running;
  request->started_ = true;
  request->startedAt_ = WebRequest::Clock::now();
  request->taskDone_ = std::make_shared<std::atomic<bool>>(false);
  tasks_.push_back(request);
  workers().Submit([work = std::move(work), done = request->taskDone_, multi = multi_]() mutable {
    work();
    work = nullptr;  // what it captured goes before the engine thread may read the results
    done->store(true, std::memory_order_release);
    if (multi) curl_multi_wakeup(Multi(multi));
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
  // In start order: a task whose work ended waits for the tasks before it.
  while (TaskEnded()) {
    RequestPtr task = std::move(tasks_.front());
    tasks_.pop_front();
    if (task->isDone()) continue;  // aborted
    task->finished_ = true;
    task->finishedAt_ = WebRequest::Clock::now();
    ended_.push_back(std::move(task));
  }
}

void WebClient::Poll() {
  if (polling_ || !multi_) return;  // a completion that polls again does nothing
  polling_ = true;
  ++polls_;
  for (RequestPtr& step : nextPoll_) ended_.push_back(std::move(step));
  nextPoll_.clear();
  FillSlots();
  Perform();
  const bool started = FillSlots();
  CollectTasks();
  Deliver();
  // The transfers that took the slots of those that ended, and what the completions asked for,
  // start now rather than from the next Poll: their connections are made while the frame runs. A
  // transfer that ends here (a file is read at once) is delivered from the next Poll.
  if (FillSlots() || started) Perform();
  polling_ = false;
}

void WebClient::Perform() {
  int running = 0;
  curl_multi_perform(Multi(multi_), &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    WebRequest* request = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&request));
    if (request) Finish(*request, message->data.result);
  }
}

bool WebClient::WaitForActivity(double seconds) {
  if (!multi_) return false;
  if (!ended_.empty() || !nextPoll_.empty() || TaskEnded()) return true;
  if (running_.empty() && tasks_.empty()) return !queue_.empty();
  if (!std::isfinite(seconds) || seconds <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::min(seconds, 60.0));
  for (;;) {
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    int events = 0;
    curl_multi_poll(Multi(multi_), nullptr, 0, static_cast<int>(std::ceil(left * 1000.0)), &events);  // a task's end wakes it
    if (events > 0 || TaskEnded()) return true;
    // A curl timer is due: the transfers need a Poll. With tasks alone, the wake-up was an earlier
    // task's, already seen: wait on.
    if (!running_.empty()) return false;
  }
}

bool WebClient::WaitForTasks(double seconds) {
  const auto ended = [this] {
    for (const RequestPtr& task : tasks_)
      if (!task->isDone() && !task->taskDone_->load(std::memory_order_acquire)) return false;
    return true;
  };
  if (!multi_ || ended()) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::min(seconds, 60.0));
  while (!ended()) {
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (!(left > 0)) return false;
    curl_multi_poll(Multi(multi_), nullptr, 0, static_cast<int>(std::ceil(left * 1000.0)), nullptr);  // a task's end wakes it
  }
  return true;
}

void WebClient::Abort(WebRequest& request) {
  if (request.isDone()) return;
  Release(request);
  request.error_ = "aborted";
  request.onComplete_ = nullptr;
  MarkDone(request, WebRequest::State::Aborted);
  // Stale entries left in queue_ or ended_ are skipped there by their state.
  std::erase_if(running_, [&](const RequestPtr& r) { return r.get() == &request; });
}

void WebClient::AbortAll() {
  std::vector<RequestPtr> all(queue_.begin(), queue_.end());
  all.insert(all.end(), running_.begin(), running_.end());
  all.insert(all.end(), ended_.begin(), ended_.end());
  all.insert(all.end(), tasks_.begin(), tasks_.end());
  all.insert(all.end(), nextPoll_.begin(), nextPoll_.end());
  for (const RequestPtr& r : all) Abort(*r);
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
  if (curl_multi_add_handle(Multi(multi_), easy) != CURLM_OK) {
    Release(request);
    Fail(request, "cannot start the transfer");
    return false;
  }
  request.state_ = WebRequest::State::Running;
  return true;
}

void WebClient::Fail(WebRequest& request, std::string error) {
  request.error_ = std::move(error);
  request.finished_ = true;
  request.finishedAt_ = WebRequest::Clock::now();
}

void WebClient::Finish(WebRequest& request, int curlCode) {
  CURL* easy = static_cast<CURL*>(request.easy_);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  request.status_ = status;
  std::string detail = request.curlError_;
  Release(request);

  auto code = static_cast<CURLcode>(curlCode);
  if (request.overInFlight_) {
    Fail(request, "downloads in flight would pass the limit of " +
                      std::to_string(Settings::Current().maxDownloadBytesInFlight) + " bytes");
  } else if (request.overLimit_ || code == CURLE_FILESIZE_EXCEEDED) {
    Fail(request, TooLargeText(request.maxBytes_));
  } else if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (!detail.empty() && detail != text) text += ": " + detail;
    Fail(request, std::move(text));
  } else if (url::Scheme(request.url_) != "file" && (status < 200 || status >= 300)) {
    // An error status, or a redirect that could not be followed: its body is not the resource.
    Fail(request, "HTTP status " + std::to_string(status));
  } else {
    request.finished_ = true;
    request.finishedAt_ = WebRequest::Clock::now();
  }
  auto it = std::find_if(running_.begin(), running_.end(), [&](const RequestPtr& r) { return r.get() == &request; });
  if (it != running_.end()) {
    ended_.push_back(std::move(*it));
    running_.erase(it);
  }
}

void WebClient::Release(WebRequest& request) {
  if (!request.easy_) return;
  CURL* easy = static_cast<CURL*>(request.easy_);
  curl_multi_remove_handle(Multi(multi_), easy);
  curl_easy_cleanup(easy);
  request.easy_ = nullptr;
}

bool WebClient::FillSlots() {
  int limit = std::max(1, Settings::Current().maxParallelDownloads);
  bool started = false;
  while (!queue_.empty() && running_.size() < static_cast<size_t>(limit)) {
    RequestPtr request = std::move(queue_.front());
    queue_.pop_front();
    if (request->state_ != WebRequest::State::Queued) continue;  // aborted while queued
    if (Start(*request)) {
      running_.push_back(std::move(request));
      started = true;
    } else {
      ended_.push_back(std::move(request));
    }
  }
  return started;
}

void WebClient::Deliver() {
  // Completions may queue, abort or end other requests; each one is taken off the list first.
  while (!ended_.empty()) {
    RequestPtr request = std::move(ended_.front());
    ended_.pop_front();
    if (request->isDone()) continue;  // aborted after its transfer ended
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
  if (request.inFlight_) *request.inFlight_ -= request.bytesReceived_;
  request.inFlight_ = nullptr;
}

size_t WebClient::WriteBody(char* bytes, size_t size, size_t count, void* user) {
  auto& request = *static_cast<WebRequest*>(user);
  size_t n = size * count;
  if (request.contentLength_ < 0 && request.easy_) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(static_cast<CURL*>(request.easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
            CURLE_OK &&
        length >= 0) {
      request.contentLength_ = length;
      if (length <= request.maxBytes_ && request.data_.empty()) request.data_.reserve(static_cast<size_t>(length));
    }
  }
  if (request.bytesReceived_ + static_cast<int64_t>(n) > request.maxBytes_) {
    request.overLimit_ = true;
    return 0;  // curl ends the transfer with a write error
  }
  if (request.inFlight_ && *request.inFlight_ + static_cast<int64_t>(n) > Settings::Current().maxDownloadBytesInFlight) {
    request.overInFlight_ = true;
    return 0;
  }
  // As bytes, so that the insert is one copy rather than a conversion per element.
  const auto* body = reinterpret_cast<const uint8_t*>(bytes);
  request.data_.insert(request.data_.end(), body, body + n);
  request.bytesReceived_ += static_cast<int64_t>(n);
  if (request.inFlight_) *request.inFlight_ += static_cast<int64_t>(n);
  return n;
}

}  // namespace engine
