/*
 * Small text routines that work byte by byte on ASCII rules, with no use of the locale. The
 * numeric parsers all pass through one template that trims, converts and then insists on having
 * used the whole text. The case-insensitive lookups share one lowering function, and absence is
 * reported through an empty optional rather than an exception.
 */
#include "engine/text/Text.h"

#include <charconv>
#include <cmath>

namespace engine::text {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// Bytes outside A to Z pass through unchanged, so the bytes of multi-byte UTF-8 characters stay
// intact.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  text = Trim(text);
  // from_chars accepts a leading minus but no plus, so the plus is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Checking `end` rejects trailing text such as "12px"; an out-of-range value shows up in `ec`.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars reads "inf" and "nan" as valid floating-point numbers, so they have to be turned
  // away afterwards.
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

}  // namespace

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      // After a trailing separator `start` equals the text's size, which substr allows, so "a,"
      // ends with an empty field.
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// The views point into the characters behind `text`, so that storage must outlive `out`. Earlier
// contents of `out` are dropped.
void SplitViews(std::string_view text, char separator, std::vector<std::string_view>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// substr shortens the count to what is there, so a text shorter than the prefix compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view text, std::string_view suffix) {
  // The size test must come first, since the unsigned subtraction would wrap for a longer suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool Contains(std::string_view text, std::string_view fragment) { return text.find(fragment) != std::string_view::npos; }

std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` would be found at `start` again and again without moving it, and the loop
  // would not end.
  if (from.empty()) return std::string(text);
  std::string out;
  size_t start = 0;
  // The search goes on behind the match in the source, so inserted text is not searched again:
  // replacing "aa" by "b" in "aaa" gives "ba".
  for (size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(text.substr(start, at - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

std::optional<float> ParseFloat(std::string_view text) { return ParseNumber<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseNumber<double>(text); }
std::optional<int> ParseInt(std::string_view text) { return ParseNumber<int>(text); }
std::optional<int64_t> ParseInt64(std::string_view text) { return ParseNumber<int64_t>(text); }

// "0.5" gives (0.5, 0.5) and "1,2,9" gives (1, 2), but "1," is empty because a comma makes the
// second field required.
std::optional<std::pair<float, float>> ParseFloatPair(std::string_view text) {
  const size_t comma = text.find(',');
  const auto first = ParseFloat(text.substr(0, comma));
  if (!first) return std::nullopt;
  if (comma == std::string_view::npos) return std::pair{*first, *first};
  const std::string_view rest = text.substr(comma + 1);
  const auto second = ParseFloat(rest.substr(0, rest.find(',')));
  if (!second) return std::nullopt;
  return std::pair{*first, *second};
}

std::string FormatFloat(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the string's length comes from `end`.
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string FormatFloat(float value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 16 * args.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A placeholder holds exactly one digit, so "{10}" is copied as it stands, as is an index with
    // no argument. Argument text goes straight to the output, and braces inside it are not filled.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
        pattern[i + 1] <= '9') {
      size_t index = static_cast<size_t>(pattern[i + 1] - '0');
      if (index < args.size()) {
        out.append(*(args.begin() + index));
        i += 2;
        continue;
      }
    }
    out.push_back(pattern[i]);
  }
  return out;
}

std::optional<int> FindIgnoreCase(std::string_view text, std::initializer_list<std::string_view> names) {
  return FindIgnoreCase(text, std::span<const std::string_view>(names.begin(), names.size()));
}

// When several names match, the first one's index is returned.
std::optional<int> FindIgnoreCase(std::string_view text, std::span<const std::string_view> names) {
  for (size_t i = 0; i < names.size(); ++i)
    if (EqualsIgnoreCase(text, names[i])) return static_cast<int>(i);
  return std::nullopt;
}

}  // namespace engine::text
