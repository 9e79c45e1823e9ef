#include "engine/log/Debug.h"

#include <cstdio>
#include <mutex>

#include "engine/log/LogText.h"

namespace engine {
namespace {

void WriteStderr(LogType type, std::string_view message) {
  const char* prefix = type == LogType::Error ? "[error] " : type == LogType::Warning ? "[warn] " : "";
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
}

Debug::Sink& CurrentSink() {
  static Debug::Sink sink = WriteStderr;
  return sink;
}

// Held while the sink is called or replaced. Recursive, so that a sink may log.
std::recursive_mutex& SinkMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

void Debug::Log(std::string_view message) { Write(LogType::Info, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }
// Whatever a caller put in it, a line reaches the sink as one bounded line without control characters.
void Debug::Write(LogType type, std::string_view message) {
  if (LogText::IsSafe(message, LogText::MaxLine)) {
    std::lock_guard lock(SinkMutex());
    return CurrentSink()(type, message);
  }
  const std::string escaped = LogText::Escaped(message, LogText::MaxLine);
  std::lock_guard lock(SinkMutex());
  CurrentSink()(type, escaped);
}

Debug::Sink Debug::SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = sink ? std::move(sink) : Sink(WriteStderr);
  return previous;
}

Debug::Capture::Capture() {
  previous_ = SetSink([this](LogType type, std::string_view text) { lines_.push_back({type, std::string(text)}); });
}

Debug::Capture::~Capture() { SetSink(std::move(previous_)); }

bool Debug::Capture::Contains(std::string_view fragment) const {
  std::lock_guard lock(SinkMutex());  // a worker may be adding a line
  for (const auto& line : lines_)
    if (line.text.find(fragment) != std::string::npos) return true;
  return false;
}

bool Debug::Capture::ContainsError(std::string_view fragment) const {
  std::lock_guard lock(SinkMutex());  // a worker may be adding a line
  for (const auto& line : lines_)
    if (line.type == LogType::Error && line.text.find(fragment) != std::string::npos) return true;
  return false;
}

void Debug::Capture::Clear() {
  std::lock_guard lock(SinkMutex());
  lines_.clear();
}

size_t Debug::Capture::Count(LogType type) const {
  std::lock_guard lock(SinkMutex());  // a worker may be adding a line
  size_t n = 0;
  for (const auto& line : lines_) n += line.type == type;
  return n;
}

}  // namespace engine
