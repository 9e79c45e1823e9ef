#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/PictureJob.h"

namespace engine {

// PNG encoding and file writing off the frame thread: one background thread takes pictures in the
// order they were queued, encodes each once (Png.h) and writes it atomically (AtomicFile). Picture
// buffers and the encoder's output buffer are recycled, so pictures of a steady size allocate
// nothing once warm.
class PictureWriter {
 public:
  static PictureWriter& Shared();

  PictureWriter() = default;
  // Finishes every queued picture, then stops the thread.
  ~PictureWriter();
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // A buffer to read a picture into (one handed back by a finished job when there is one).
  Image TakeImage();
  // Queues `image` to be written as a PNG at `path`, replacing any file there.
  std::shared_ptr<PictureJob> Write(Image image, std::string path);
  // Blocks until every queued picture is written. Runs driven by virtual time (tests, the desktop
  // host without --realtime) call it after each frame, so a picture is always complete a fixed
  // number of frames after it was queued.
  void WaitIdle();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  int busy_ = 0;  // queued or being written
  std::deque<std::shared_ptr<PictureJob>> queue_;
  std::vector<Image> spare_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine
