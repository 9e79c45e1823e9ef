/*
 * Accepts a name only as "/"-separated segments of a small lower-case character set.
 */
#include "engine/bundles/BundleName.h"

namespace engine {

bool BundleName::IsValid(std::string_view name) {
  if (name.empty() || name.size() > MaxLength) return false;
  size_t start = 0;
  // With "<=", a trailing "/" still yields a last, empty segment: for "a/", `start` reaches 2, the
  // size, and the name is refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    for (char c : segment) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace engine
