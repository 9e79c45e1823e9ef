#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/Image.h"

namespace engine {

class PictureWriter;

// One picture on its way to a file, encoded and written on the PictureWriter's thread. The frame
// thread polls finished() (a routine waits for it) and then reads the outcome, so whatever answers
// the request is sent from the frame thread once the file is complete.
class PictureJob {
 public:
  const std::string& path() const { return path_; }
  bool finished() const { return finished_.load(std::memory_order_acquire); }
  // Blocks until finished (on the frame thread when the picture may not be read back yet).
  void Wait();

  // The outcome, read only once finished() is true: the size of the file written, or why no file
  // was written.
  const Result<size_t>& outcome() const { return outcome_; }

 private:
  friend class PictureWriter;

  std::string path_;
  Image image_;
  bool bottomUp_ = false;  // image_ holds its rows bottom first, as read back from GL
  PictureWriter* readBy_ = nullptr;  // set while the picture waits for its read-back
  Result<size_t> outcome_ = size_t{0};
  std::atomic<bool> finished_{false};
  std::mutex mutex_;
  std::condition_variable done_;
};

}  // namespace engine
