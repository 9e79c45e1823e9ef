#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

// Writes one file so that readers see either the old file or the whole new one: the bytes go to a
// temporary with a unique name in the target's folder, are flushed to the disk and renamed over the
// target. Only a missing path or a regular file is replaced; a device, a folder, a link or any other
// kind of file at the path makes the write fail and stays as it is. Every file the scene writes goes
// through here.
//
//   AtomicFile file(path);
//   if (auto opened = file.Open(); !opened) return opened;
//   file.Append(bytes);
//   return file.Commit();
//
// A file that is not committed leaves nothing behind (its destructor removes the temporary).
class AtomicFile {
 public:
  // Marks the temporaries' names: ".<target name>.tmp-<process>-<counter>".
  static constexpr std::string_view TemporaryMark = ".tmp-";

  // Whether Commit waits for the bytes to reach the disk before the rename. Without it a crash (of
  // the machine, not the process) may leave the target empty or partly written after the rename:
  // only for files whose every reader checks the whole content (a verified cache).
  enum class Sync { Data, None };

  explicit AtomicFile(std::filesystem::path target, Sync sync = Sync::Data);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Checks the target and creates the temporary. Fails when the target is not a regular file or the
  // folder cannot take the temporary.
  Result<void> Open();
  // False once any write has failed (Commit then reports it).
  bool Append(std::span<const uint8_t> bytes);
  bool Append(std::string_view text);
  // Flushes, closes and renames the temporary over the target.
  Result<void> Commit();

  // The whole file in one call.
  static Result<void> Write(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                            Sync sync = Sync::Data);
  static Result<void> Write(const std::filesystem::path& target, std::string_view text);
  // Succeeds when the path is missing or names a regular file (links are not followed).
  static Result<void> CanReplace(const std::filesystem::path& target);

 private:
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  Sync sync_;
  int fd_ = -1;
  int errno_ = 0;  // the first write failure
};

}  // namespace engine
