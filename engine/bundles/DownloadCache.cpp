#include "engine/bundles/DownloadCache.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <system_error>

#include "engine/core/AtomicFile.h"
#include "engine/core/TaskPool.h"
#include "engine/crypto/Digest.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".bundle";
constexpr std::string_view kTempMark = AtomicFile::TemporaryMark;
constexpr size_t kHexLength = 64;
constexpr size_t kFileNameLength = kHexLength + 1 + kHexLength + kSuffix.size();

bool IsHash(std::string_view text) {
  if (text.size() != kHexLength) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string KeyOf(std::string_view bundle) {
  auto digest = Digest::Sha256({reinterpret_cast<const uint8_t*>(bundle.data()), bundle.size()});
  return Digest::ToHex(digest);
}

std::string HashOf(std::span<const uint8_t> bytes) { return Digest::ToHex(Digest::Sha256(bytes)); }

// "<key>-<hash>.bundle"
bool IsEntryName(std::string_view name) {
  return name.size() == kFileNameLength && IsHash(name.substr(0, kHexLength)) && name[kHexLength] == '-' &&
         IsHash(name.substr(kHexLength + 1, kHexLength)) && name.substr(2 * kHexLength + 1) == kSuffix;
}

// ".<key>-<hash>.bundle.tmp-<pid>-<n>": left behind only by a writer that died before its rename.
bool IsTempName(std::string_view name) {
  return name.size() > 1 + kFileNameLength + kTempMark.size() && name[0] == '.' &&
         IsEntryName(name.substr(1, kFileNameLength)) &&
         name.substr(1 + kFileNameLength, kTempMark.size()) == kTempMark;
}

// Deletes Prune's files, and runs PruneLater's listings, on a thread of its own, in the order they
// were handed over. A reader or writer waits for the jobs handed over before it started; a Prune
// passes over the files still waiting to be deleted, as if they were gone.
class Remover {
 public:
  // Never destroyed: a worker's Find or Store may still run while the statics go at exit (deletes
  // cut short there leave copies that are still good).
  static Remover& Instance() {
    static Remover& remover = *new Remover;
    return remover;
  }
  void Remove(std::vector<fs::path> paths) {
    std::lock_guard lock(mutex_);
    for (const fs::path& path : paths) ++waiting_[path.native()];
    QueueLocked([this, paths = std::move(paths)] {
      for (const fs::path& path : paths) {
        std::error_code ignored;
        fs::remove(path, ignored);
      }
      std::lock_guard lock(mutex_);
      for (const fs::path& path : paths)
        if (auto it = waiting_.find(path.native()); it != waiting_.end() && --it->second == 0) waiting_.erase(it);
    });
  }
  // Runs `job` on the thread, after the jobs handed over before it.
  void Run(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    QueueLocked(std::move(job));
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    const uint64_t until = queued_;
    changed_.wait(lock, [&] { return done_ >= until; });
  }
  // Keeps the bookkeeping of finished deletes still while a Prune lists the folder: a listing may
  // still show a file deleted after it began, which then still counts as waiting.
  std::unique_lock<std::mutex> Hold() { return std::unique_lock(mutex_); }
  bool Waiting(const fs::path& path, const std::unique_lock<std::mutex>& held) const {
    return waiting_.count(path.native()) > 0;
  }

 private:
  void QueueLocked(std::function<void()> job) {
    const uint64_t ticket = ++queued_;
    pool_.Submit([this, job = std::move(job), ticket] {
      job();
      std::lock_guard lock(mutex_);
      done_ = ticket;
      changed_.notify_all();
    });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t queued_ = 0;
  uint64_t done_ = 0;
  std::map<std::string, int> waiting_;  // the paths handed over and not deleted yet
  TaskPool pool_{1};
};

void Touch(const fs::path& path) {
  std::error_code ec;
  fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
}

}  // namespace

DownloadCache::DownloadCache(fs::path folder) : folder_(std::move(folder)) {}

fs::path DownloadCache::PathOf(std::string_view bundle, std::string_view hash) const {
  if (!IsHash(hash)) return {};
  return folder_ / (KeyOf(bundle) + "-" + std::string(hash) + std::string(kSuffix));
}

std::optional<std::vector<uint8_t>> DownloadCache::Find(std::string_view bundle, std::string_view hash, uint64_t size,
                                                        std::string* note) const {
  fs::path path = PathOf(bundle, hash);
  if (path.empty()) return std::nullopt;
  Remover::Instance().Wait();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  auto discard = [&](const char* why) -> std::optional<std::vector<uint8_t>> {
    fs::remove(path, ec);
    if (note) *note = why;
    return std::nullopt;
  };
  uintmax_t actual = fs::file_size(path, ec);
  if (ec || actual != size) return discard("cached copy has the wrong size; removed");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return discard("cached copy could not be read; removed");
  if (HashOf(bytes) != hash) return discard("cached copy does not match its hash; removed");
  Touch(path);
  return bytes;
}

Result<void> DownloadCache::Store(std::string_view bundle, std::string_view hash,
                                  std::span<const uint8_t> bytes) const {
  fs::path path = PathOf(bundle, hash);
  if (path.empty()) return Fail("not a content hash");
  Remover::Instance().Wait();
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (!fs::is_directory(folder_, ec)) return Fail("cache folder cannot be created");

  // Not synced to the disk: Find checks every copy's size and hash, so one a crash tore is refetched.
  if (auto written = AtomicFile::Write(path, bytes, AtomicFile::Sync::None); !written)
    return Fail("cache file cannot be written (" + written.error() + ")");
  return {};  // a new file: its time is its first use
}

std::vector<fs::path> DownloadCache::Doomed(int64_t expirationSeconds) const {
  const bool everything = expirationSeconds < 0;
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  std::vector<fs::path> doomed;
  // The most recently used version of each bundle (by name key); the others are superseded.
  std::map<std::string, std::pair<fs::file_time_type, fs::path>> newest;
  Remover& remover = Remover::Instance();
  std::unique_lock held = remover.Hold();
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    const bool entry = IsEntryName(name);
    if (!entry && !IsTempName(name)) continue;
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || remover.Waiting(it->path(), held)) continue;
    if (everything) {  // the listing's own file type is enough: no file is opened
      doomed.push_back(it->path());
      continue;
    }
    auto used = fs::last_write_time(it->path(), entryError);
    if (entryError) continue;
    if (std::chrono::duration_cast<std::chrono::seconds>(now - used).count() > expirationSeconds) {
      doomed.push_back(it->path());
      continue;
    }
    if (!entry) continue;
    auto [slot, first] = newest.try_emplace(name.substr(0, kHexLength), used, it->path());
    if (first) continue;
    if (used > slot->second.first) {
      doomed.push_back(slot->second.second);
      slot->second = {used, it->path()};
    } else {
      doomed.push_back(it->path());
    }
  }
  return doomed;
}

size_t DownloadCache::Prune(int64_t expirationSeconds) const {
  std::vector<fs::path> doomed = Doomed(expirationSeconds);
  const size_t removed = doomed.size();
  if (removed > 0) Remover::Instance().Remove(std::move(doomed));
  return removed;
}

std::shared_future<size_t> DownloadCache::PruneLater(int64_t expirationSeconds) const {
  auto removed = std::make_shared<std::promise<size_t>>();
  std::shared_future<size_t> count = removed->get_future().share();
  Remover::Instance().Run([cache = *this, expirationSeconds, removed] {
    const std::vector<fs::path> doomed = cache.Doomed(expirationSeconds);
    for (const fs::path& path : doomed) {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
    removed->set_value(doomed.size());
  });
  return count;
}

void DownloadCache::WaitForRemovals() { Remover::Instance().Wait(); }

}  // namespace engine
