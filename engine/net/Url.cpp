/*
 * Judges and builds URLs as plain text, using ASCII-only character tests that do not depend on the
 * locale.
 */
#include "engine/net/Url.h"

namespace engine::url {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string Scheme(std::string_view url) {
  if (url.empty() || !IsAlpha(url[0])) return {};
  for (size_t i = 1; i < url.size(); ++i) {
    char c = url[i];
    if (c == ':') {
      std::string scheme(url.substr(0, i));
      for (char& s : scheme) {
        if (s >= 'A' && s <= 'Z') s = static_cast<char>(s - 'A' + 'a');
      }
      return scheme;
    }
    // A character outside the scheme set before any colon means a relative URL: "a/b:c" stops at
    // "/" and gives empty.
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return {};
}

bool IsFetchableScheme(std::string_view scheme) {
  // Compares exactly, so pass the lower-case result of Scheme; "HTTP" itself is refused.
  return scheme == "http" || scheme == "https" || scheme == "file";
}

std::string Join(std::string_view base, std::string_view name) {
  std::string joined(base);
  // An empty base also gets the slash, giving "/name".
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace engine::url
