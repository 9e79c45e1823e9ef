/*
 * Checks names by scanning their bytes once, against an allowed set for bundle names and a refused
 * set for asset names.
 */
#include "engine/net/UrlSafety.h"

namespace engine {

namespace {

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

}  // namespace

bool IsSafeBundleName(std::string_view name) {
  if (name.empty() || name.size() > kMaxBundleNameLength) return false;
  size_t segmentStart = 0;
  // Runs one step past the end so the last segment is checked too: "a/" yields an empty segment at
  // i = 2 and is refused.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/') {
      std::string_view segment = name.substr(segmentStart, i - segmentStart);
      if (segment.empty() || segment == "." || segment == "..") return false;
      segmentStart = i + 1;
    } else if (!IsNameCharacter(name[i])) {
      return false;
    }
  }
  return true;
}

bool IsSafeAssetName(std::string_view name) {
  if (name.empty()) return false;
  // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and fail the
  // 0x20 test.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace engine
