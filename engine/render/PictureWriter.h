#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/PendingReadBack.h"
#include "engine/render/PictureJob.h"

namespace engine {

// PNG encoding and file writing off the frame thread: one background thread takes pictures in the
// order they were queued, encodes each once (PngEncoder, its strips on worker threads) and writes
// it atomically (AtomicFile). Picture buffers and the encoder's state and output buffer are
// recycled, so pictures of a steady size allocate next to nothing once warm.
//
// A picture may also be queued while its draw is still in progress (a PendingReadBack): the frame
// thread reads it back once the draw has finished (Pump, from a later frame) and hands it on. Write
// with a read-back, Pump, ReadAll and WaitIdle are frame (GL) thread calls.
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
  // The same for a picture still being drawn: read back by Pump or ReadAll, in the order queued.
  std::shared_ptr<PictureJob> Write(std::unique_ptr<PendingReadBack> pixels, std::string path);
  // Reads back the queued pictures whose draw has finished (never waits for a draw) and queues
  // them for writing. Whoever waits for a job from frame to frame calls it, once a frame. A picture
  // is looked at from the second Pump after it was queued on: the first comes in the frame that
  // drew it, when the driver may still be taking the draw calls (PendingReadBack).
  void Pump();
  // Reads back every queued picture, waiting for their draws.
  void ReadAll();
  // Blocks until every queued picture is written (reading back the pending ones first). Runs
  // driven by virtual time (tests, the desktop host without --realtime) call it after each frame,
  // so a picture is always complete a fixed number of frames after it was queued.
  void WaitIdle();

 private:
  struct Reading {
    std::shared_ptr<PictureJob> job;
    std::unique_ptr<PendingReadBack> pixels;
    bool pumped = false;  // a Pump has passed it by
  };

  void Run();
  void Queue(const std::shared_ptr<PictureJob>& job);
  void ReadBack(Reading& reading);
  static void Finish(PictureJob& job, Result<size_t> outcome);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  int busy_ = 0;  // queued or being written
  std::deque<std::shared_ptr<PictureJob>> queue_;
  std::vector<Image> spare_;
  std::deque<Reading> reading_;  // frame thread only: queued pictures not read back yet, oldest first
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine
