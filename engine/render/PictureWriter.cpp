/*
 * Moves pictures from the frame thread to PNG files through one worker thread. Pictures in memory
 * go straight to queue_; those still on the GPU sit in reading_ until Pump or ReadAll fetches
 * them. reading_ and readBy_ are used without a lock and so belong to the frame thread, while
 * mutex_ guards the queue, the spare buffers and the counters shared with the worker.
 */
#include "engine/render/PictureWriter.h"

#include "engine/core/AtomicFile.h"
#include "engine/render/PngEncoder.h"

namespace engine {

namespace {

// Buffers kept for reuse: enough for a picture being filled while another is written.
constexpr size_t kSpareImages = 2;

}  // namespace

void PictureJob::Wait() {
  // Until its pixels are read back the job is not queued, so sleeping here first would wait
  // forever.
  if (readBy_) readBy_->ReadAll();
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return finished(); });
}

PictureWriter& PictureWriter::Shared() {
  static PictureWriter writer;
  return writer;
}

PictureWriter::~PictureWriter() {
  // At exit the GL context may be gone: pictures not read back are not written.
  for (Reading& r : reading_) {
    r.job->readBy_ = nullptr;
    Finish(*r.job, Fail("the picture was not read back before the writer stopped"));
  }
  reading_.clear();
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the worker cannot miss it between testing its condition and going
    // to sleep. It still empties the queue before returning, so the join waits for those files.
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

Image PictureWriter::TakeImage() {
  std::lock_guard lock(mutex_);
  if (spare_.empty()) return {};
  Image image = std::move(spare_.back());
  spare_.pop_back();
  return image;
}

std::shared_ptr<PictureJob> PictureWriter::Write(Image image, std::string path) {
  auto job = std::make_shared<PictureJob>();
  job->path_ = std::move(path);
  job->image_ = std::move(image);
  Queue(job);
  return job;
}

std::shared_ptr<PictureJob> PictureWriter::Write(std::unique_ptr<PendingReadBack> pixels, std::string path) {
  auto job = std::make_shared<PictureJob>();
  job->path_ = std::move(path);
  job->readBy_ = this;
  reading_.push_back({job, std::move(pixels)});
  return job;
}

void PictureWriter::ReadBack(Reading& reading) {
  PictureJob& job = *reading.job;
  job.readBy_ = nullptr;
  job.image_ = TakeImage();
  if (auto read = reading.pixels->Read(job.image_); !read) {
    job.image_ = {};
    // A failed read finishes the job on the spot; it never enters the queue or busy_.
    Finish(job, Fail(read.error()));
    return;
  }
  job.bottomUp_ = true;
  reading.pixels.reset();  // the target is free again
  Queue(reading.job);
}

// Stops at the first picture that is not ready, which keeps the files in request order. A new
// picture is only marked on its first Pump, so Ready, which inserts the fence, is asked on the
// next one at the earliest.
void PictureWriter::Pump() {
  while (!reading_.empty() && reading_.front().pumped && reading_.front().pixels->Ready()) {
    Reading reading = std::move(reading_.front());
    reading_.pop_front();
    ReadBack(reading);
  }
  for (Reading& r : reading_) r.pumped = true;
}

void PictureWriter::ReadAll() {
  while (!reading_.empty()) {
    Reading reading = std::move(reading_.front());
    reading_.pop_front();
    ReadBack(reading);
  }
}

void PictureWriter::Finish(PictureJob& job, Result<size_t> outcome) {
  {
    // Under the job's mutex, so Wait cannot test finished() and then sleep past the notification.
    // The outcome is stored before the flag, so a thread that sees the flag set also sees the
    // outcome.
    std::lock_guard lock(job.mutex_);
    job.outcome_ = std::move(outcome);
    job.finished_.store(true, std::memory_order_release);
  }
  job.done_.notify_all();
}

void PictureWriter::Queue(const std::shared_ptr<PictureJob>& job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(job);
    // Lowered only after Finish, so zero means that the queued jobs are done, not merely taken off
    // the queue.
    ++busy_;
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void PictureWriter::WaitIdle() {
  ReadAll();
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return busy_ == 0; });
}

void PictureWriter::Run() {
  PngEncoder encoder;          // its state and buffers, reused
  std::vector<uint8_t> bytes;  // the encoder's output, reused
  for (;;) {
    std::shared_ptr<PictureJob> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, with nothing left to write
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    Result<size_t> outcome = size_t{0};
    if (auto encoded = encoder.Encode(job->image_, bytes, job->bottomUp_); !encoded)
      outcome = Fail(encoded.error());
    else if (auto written = AtomicFile::Write(job->path_, bytes); !written)
      outcome = Fail("PNG: " + written.error());
    else
      outcome = bytes.size();
    {
      std::lock_guard lock(mutex_);
      // Hands the pixel buffer back for TakeImage; with two spares already kept, the reset below
      // frees it instead, even if the requester holds the job for long.
      if (spare_.size() < kSpareImages) spare_.push_back(std::move(job->image_));
    }
    job->image_ = {};
    Finish(*job, std::move(outcome));
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    idle_.notify_all();
  }
}

}  // namespace engine
