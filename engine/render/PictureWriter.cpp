#include "engine/render/PictureWriter.h"

#include "engine/core/AtomicFile.h"
#include "engine/render/Png.h"

namespace engine {

namespace {

// Buffers kept for reuse: enough for a picture being filled while another is written.
constexpr size_t kSpareImages = 2;

}  // namespace

void PictureJob::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return finished(); });
}

PictureWriter& PictureWriter::Shared() {
  static PictureWriter writer;
  return writer;
}

PictureWriter::~PictureWriter() {
  {
    std::lock_guard lock(mutex_);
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
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(job);
    ++busy_;
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
  return job;
}

void PictureWriter::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return busy_ == 0; });
}

void PictureWriter::Run() {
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
    std::string error;
    bool ok = EncodePng(job->image_, bytes, &error);
    if (ok && !AtomicFile::Write(job->path_, bytes, &error)) {
      error = "PNG: " + error;
      ok = false;
    }
    {
      std::lock_guard lock(mutex_);
      if (spare_.size() < kSpareImages) spare_.push_back(std::move(job->image_));
    }
    job->image_ = {};
    {
      std::lock_guard lock(job->mutex_);
      job->ok_ = ok;
      job->error_ = std::move(error);
      job->bytes_ = ok ? bytes.size() : 0;
      job->finished_.store(true, std::memory_order_release);
    }
    job->done_.notify_all();
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    idle_.notify_all();
  }
}

}  // namespace engine
