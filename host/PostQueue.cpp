/*
 * Carries host commands from any thread to the scene's thread through two buffers of entries. Post
 * fills pending_ under the mutex; Drain swaps the buffers under it and makes the calls after
 * letting it go, so a command may itself post without a deadlock. pendingCount_ says how many
 * entries are in use, not the vector's size, because spent entries stay for reuse.
 */
#include "host/PostQueue.h"

#include <optional>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/messaging/CommandTable.h"

namespace avs {

bool PostQueue::Post(std::string_view object, std::string_view method, const char* argument) {
  return Post(object, method, argument ? std::string_view(argument) : std::string_view(), argument != nullptr);
}

bool PostQueue::Post(std::string_view object, std::string_view method, std::string_view argument, bool hasArgument) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pendingCount_ >= capacity_) {
    ++dropped_;
    return false;
  }
  // Grows only when every entry is in use; otherwise a spent entry is overwritten.
  if (pendingCount_ == pending_.size()) pending_.emplace_back();
  Entry& e = pending_[pendingCount_++];
  e.object.assign(object);
  e.method.assign(method);
  e.argument.assign(argument);
  e.hasArgument = hasArgument;
  return true;
}

size_t PostQueue::TakePending() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The two buffers trade places, so both keep their entries' capacity.
  running_.swap(pending_);
  // On a first drain after 3 posts, running_ gets the 3 entries and the empty pending_ is grown to
  // 3.
  if (pending_.size() < running_.size()) pending_.resize(running_.size());
  const size_t count = pendingCount_;
  pendingCount_ = 0;
  return count;
}

void PostQueue::Drain(engine::Scene& scene) {
  Drain([&scene](std::string_view object, std::string_view method, const char* argument) {
    CallHostCommand(scene, object, method, argument);
  });
  // Reported here, on the scene's thread, where the log may be written.
  if (const size_t dropped = this->dropped(); dropped != reportedDrops_) {
    // dropped() is a running total: 5 reported earlier and 8 now logs 3.
    engine::Debug::LogError("PostQueue: " + std::to_string(dropped - reportedDrops_) +
                            " posted calls dropped, the queue was full");
    reportedDrops_ = dropped;
  }
}

size_t PostQueue::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

bool CallHostCommand(engine::Scene& scene, std::string_view object, std::string_view method, const char* argument) {
  engine::GameObject* target = scene.Find(object);
  if (!target) {
    engine::Debug::LogError("host call: no active scene object named " + engine::LogText::Quoted(object));
    return false;
  }
  return engine::SendMessage(*target, method, argument ? std::optional<std::string_view>(argument) : std::nullopt);
}

}  // namespace avs
