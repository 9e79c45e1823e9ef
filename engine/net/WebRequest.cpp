/*
 * Stores what a GET was asked for and derives its elapsed time from its start and end stamps,
 * reading the clock while it has not finished.
 */
#include "engine/net/WebRequest.h"

namespace engine {

WebRequest::WebRequest(std::string url, Completion onComplete, Options options)
    : url_(std::move(url)), onComplete_(std::move(onComplete)), options_(options) {}

double WebRequest::elapsedSeconds() const {
  if (!started_) return 0;
  Clock::time_point end = finished_ ? finishedAt_ : Clock::now();
  return std::chrono::duration<double>(end - startedAt_).count();
}

}  // namespace engine
