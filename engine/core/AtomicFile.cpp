#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/core/Result.h"

namespace engine {
namespace {

bool Fail(std::string* error, const std::filesystem::path& path, std::string_view why) {
  return engine::Fail(error, "cannot write " + path.string() + ": " + std::string(why));
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::CanReplace(const std::filesystem::path& target, std::string* error) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    return Fail(error, target, std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return Fail(error, target, "not a regular file");
  return true;
}

bool AtomicFile::Open(std::string* error) {
  Discard();
  if (target_.empty() || !target_.has_filename()) return Fail(error, target_, "not a file name");
  if (!CanReplace(target_, error)) return false;
  static std::atomic<uint64_t> counter{0};
  const std::filesystem::path folder = target_.parent_path();
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path temp = folder / ("." + target_.filename().string() + std::string(TemporaryMark) +
                                           std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // Mode 0666 less the umask, as for any new file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = std::move(temp);
      errno_ = 0;
      return true;
    }
    if (errno != EEXIST) return Fail(error, target_, std::strerror(errno));
  }
  return Fail(error, target_, "no free temporary name");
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
      errno_ = errno;
      return false;
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFile::Append(std::string_view text) {
  return Append(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool AtomicFile::Commit(std::string* error) {
  if (fd_ < 0) return Fail(error, target_, "not open");
  if (errno_) {
    const int code = errno_;
    Discard();
    return Fail(error, target_, std::strerror(code));
  }
  const bool synced = ::fdatasync(fd_) == 0;
  const int syncError = errno;
  const bool closed = ::close(fd_) == 0;
  const int closeError = errno;
  fd_ = -1;
  if (!synced || !closed) {
    Discard();
    return Fail(error, target_, std::strerror(synced ? closeError : syncError));
  }
  // Checked again just before the rename: the path may have changed since Open.
  if (!CanReplace(target_, error)) {
    Discard();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int code = errno;
    Discard();
    return Fail(error, target_, std::strerror(code));
  }
  temp_.clear();
  return true;
}

bool AtomicFile::Write(const std::filesystem::path& target, std::span<const uint8_t> bytes, std::string* error) {
  AtomicFile file(target);
  if (!file.Open(error)) return false;
  file.Append(bytes);
  return file.Commit(error);
}

bool AtomicFile::Write(const std::filesystem::path& target, std::string_view text, std::string* error) {
  return Write(target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace engine
