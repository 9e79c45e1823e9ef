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

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<PictureJob>> queue_;
  std::vector<Image> spare_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine
