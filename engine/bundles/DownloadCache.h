#pragma once
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

// The on-disk cache of downloaded bundles, keyed by bundle name and content hash (the manifest's
// lower-case hex SHA-256). File names are made of hashes only: "<sha256 of the name>-<content
// hash>.bundle", so no bundle name (host text) ever becomes part of a path. The file's modification
// time is its last use; Find and Store set it to now.
//
// Writes are atomic (a temporary file in the same folder, then a rename), and every read is checked
// against the content hash, so a torn or damaged file is never used: it is deleted and reported as
// missing. For that reason a write does not wait for the disk (a crash of the machine may lose or
// tear a recent copy, which is then fetched again). Several processes may share one folder.
// Find, Store and Prune may run on any thread.
class DownloadCache {
 public:
  explicit DownloadCache(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }

  // The cached bytes of `bundle` with content hash `hash` and size `size`, checked; absent when not
  // cached. A copy of the wrong size or content is deleted (and `note`, when given, says so).
  std::optional<std::vector<uint8_t>> Find(std::string_view bundle, std::string_view hash, uint64_t size,
                                           std::string* note = nullptr) const;

  // Stores `bytes` as the copy of `bundle` with content hash `hash` (the caller has checked that the
  // hash is the bytes' own), creating the folder when missing. Fails when the file cannot be
  // written (nothing half-written remains).
  Result<void> Store(std::string_view bundle, std::string_view hash, std::span<const uint8_t> bytes) const;

  // Removes the entries not used for more than `expirationSeconds` (a negative value removes every
  // entry), and of the versions of one bundle all but the most recently used. Only this cache's
  // own files are touched. Returns how many files it removes.
  //
  // The folder is read here; the files are deleted on a worker thread of their own (a delete costs
  // 40 µs and more a file). Every Find and Store that starts after Prune has returned waits until
  // those deletes are done, so it never sees a removed copy, and a copy it stores is never deleted
  // by an earlier Prune. A crash before the deletes leaves checked copies that are still good.
  size_t Prune(int64_t expirationSeconds) const;
  // Prune with the folder read on the deleting thread too, for a caller that must not wait for the
  // listing (a few microseconds a file): returns at once. Every Find and Store that starts after it
  // has returned waits until its listing and deletes are done. Gives the number of files removed,
  // once they are.
  std::shared_future<size_t> PruneLater(int64_t expirationSeconds) const;

  // Waits until the deletes of every Prune and PruneLater that has returned are done.
  static void WaitForRemovals();

  // Where the copy of `bundle` with `hash` lives (empty when `hash` is not 64 lower-case hex digits).
  std::filesystem::path PathOf(std::string_view bundle, std::string_view hash) const;

 private:
  // The files a prune removes, listed now.
  std::vector<std::filesystem::path> Doomed(int64_t expirationSeconds) const;

  std::filesystem::path folder_;
};

}  // namespace engine
