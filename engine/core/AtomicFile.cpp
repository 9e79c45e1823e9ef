/*
 * Replaces a file in one step: the bytes go to a temporary file in the target's folder, which is
 * then renamed over the target, so a reader sees the old content or the new, not a part. The calls
 * go Open, any number of Append, then Commit. A failed or abandoned write leaves the target as it
 * was, and Discard removes the temporary file.
 */
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace engine {
namespace {

Failure Fail(const std::filesystem::path& path, std::string_view why) {
  return engine::Fail("cannot write " + path.string() + ": " + std::string(why));
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, Sync sync) : target_(std::move(target)), sync_(sync) {}

AtomicFile::~AtomicFile() { Discard(); }

// lstat does not follow links, so a symbolic link is refused instead of being replaced by a plain
// file. A missing target is fine.
Result<void> AtomicFile::CanReplace(const std::filesystem::path& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return Fail(target, std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return Fail(target, "not a regular file");
  return {};
}

Result<void> AtomicFile::Open() {
  Discard();
  if (target_.empty() || !target_.has_filename()) return Fail(target_, "not a file name");
  if (auto replaceable = CanReplace(target_); !replaceable) return replaceable;
  static std::atomic<uint64_t> counter{0};
  const std::filesystem::path folder = target_.parent_path();
  // The process id and a counter shared by all threads keep names apart. O_EXCL refuses a name
  // that exists, and the next attempt takes a new number.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path temp = folder / ("." + target_.filename().string() + std::string(TemporaryMark) +
                                           std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // Mode 0666 less the umask, as for any new file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = std::move(temp);
      errno_ = 0;
      return {};
    }
    if (errno != EEXIST) return Fail(target_, std::strerror(errno));
  }
  return Fail(target_, "no free temporary name");
}

bool AtomicFile::Append(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return false;
  if (errno_) return false;
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The error stays until the next Open: later appends fail at once and Commit reports it.
      errno_ = errno;
      return false;
    }
    // write may take fewer bytes than asked: of 10 bytes, 4 taken leaves 6 for the next round.
    at += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFile::Append(std::string_view text) {
  return Append(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Result<void> AtomicFile::Commit() {
  if (fd_ < 0) return Fail(target_, "not open");
  if (errno_) {
    const int code = errno_;
    Discard();
    return Fail(target_, std::strerror(code));
  }
  // Syncing comes before the rename, so the new name does not point to data not yet flushed. errno
  // is saved after each call because the next may overwrite it.
  const bool synced = sync_ == Sync::None || ::fdatasync(fd_) == 0;
  const int syncError = errno;
  const bool closed = ::close(fd_) == 0;
  const int closeError = errno;
  // Cleared even when close failed, so that Discard does not close the same number again.
  fd_ = -1;
  if (!synced || !closed) {
    Discard();
    return Fail(target_, std::strerror(synced ? closeError : syncError));
  }
  // Checked again just before the rename: the path may have changed since Open.
  if (auto replaceable = CanReplace(target_); !replaceable) {
    Discard();
    return replaceable;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int code = errno;
    Discard();
    return Fail(target_, std::strerror(code));
  }
  // The temporary name is gone after the rename; clearing it keeps the destructor from unlinking
  // it.
  temp_.clear();
  return {};
}

Result<void> AtomicFile::Write(const std::filesystem::path& target, std::span<const uint8_t> bytes, Sync sync) {
  AtomicFile file(target, sync);
  if (auto opened = file.Open(); !opened) return opened;
  // The result can be ignored, as Commit returns a kept write error.
  file.Append(bytes);
  return file.Commit();
}

Result<void> AtomicFile::Write(const std::filesystem::path& target, std::string_view text) {
  return Write(target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace engine
