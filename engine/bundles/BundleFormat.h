#pragma once
#include <cstddef>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

// The bundle container (integers little-endian):
//   [0, 8)    signature 89 41 56 42 0D 0A 1A 0A ("\x89AVB\r\n\x1A\n": a high byte, the letters, and
//             line-end bytes that text-mode transfers would damage, so such damage is detected)
//   [8, 12)   format version, 1
//   [12, 16)  entry count N
//   [16, 24)  total file size in bytes
//   [24, ...) N table records: name length (u16, 1..1024), name bytes, offset (u64, from the start of
//             the file), size (u64)
//   then the entries' bytes. Entries lie after the table, inside the file, and do not overlap.
// The writer stores names in lower case, sorted, each entry's bytes starting at a multiple of 8.
struct BundleFormat {
  static constexpr std::array<uint8_t, 8> Signature = {0x89, 'A', 'V', 'B', '\r', '\n', 0x1a, '\n'};
  static constexpr uint32_t Version = 1;
  static constexpr size_t HeaderSize = 24;
  static constexpr size_t MaxNameLength = 1024;
  // Name length, one name byte, offset and size.
  static constexpr size_t MinRecordSize = 2 + 1 + 8 + 8;
  static constexpr size_t Alignment = 8;

  // True when `bytes` begins with the signature.
  static bool HasSignature(std::span<const uint8_t> bytes);
  // Entry names: 1 to 1024 bytes, no control characters and no "\".
  static bool IsValidEntryName(std::string_view name);
};

}  // namespace engine
