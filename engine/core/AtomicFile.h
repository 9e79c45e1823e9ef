#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// Writes one file so that readers see either the old file or the whole new one: the bytes go to a
// temporary with a unique name in the target's folder, are flushed to the disk and renamed over the
// target. Only a missing path or a regular file is replaced; a device, a folder, a link or any other
// kind of file at the path makes the write fail and stays as it is. Every file the scene writes goes
// through here.
//
//   AtomicFile file(path);
//   bool ok = file.Open(&error) && file.Append(bytes) && file.Commit(&error);
//
// A file that is not committed leaves nothing behind (its destructor removes the temporary).
class AtomicFile {
 public:
  // Marks the temporaries' names: ".<target name>.tmp-<process>-<counter>".
  static constexpr std::string_view TemporaryMark = ".tmp-";

  explicit AtomicFile(std::filesystem::path target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Checks the target and creates the temporary. False with `error` when the target is not a
  // regular file or the folder cannot take the temporary.
  bool Open(std::string* error);
  // False once any write has failed (Commit then reports it).
  bool Append(std::span<const uint8_t> bytes);
  bool Append(std::string_view text);
  // Flushes, closes and renames the temporary over the target.
  bool Commit(std::string* error);

  // The whole file in one call.
  static bool Write(const std::filesystem::path& target, std::span<const uint8_t> bytes, std::string* error);
  static bool Write(const std::filesystem::path& target, std::string_view text, std::string* error);
  // True when the path is missing or names a regular file (links are not followed).
  static bool CanReplace(const std::filesystem::path& target, std::string* error);

 private:
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  int errno_ = 0;  // the first write failure
};

}  // namespace engine
