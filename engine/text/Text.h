#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Text helpers shared by every host command. Numbers are read and written with "." whatever the
// process locale is.
namespace engine::text {

// Splits at every separator; empty fields are kept ("a,,b" gives three fields, "" gives one).
std::vector<std::string> Split(std::string_view text, char separator);
// Same, into caller-owned views (no allocation once `out` has capacity).
void SplitViews(std::string_view text, char separator, std::vector<std::string_view>& out);

std::string_view Trim(std::string_view text);
std::string ToLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool Contains(std::string_view text, std::string_view fragment);
std::string Replace(std::string_view text, std::string_view from, std::string_view to);

// A number parses when, after surrounding ASCII spaces are removed, the whole text is a decimal
// number that is finite. "NaN", "inf" and overflowing values ("1e999") do not parse.
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
// Whole decimal integers, with an optional sign, in range.
std::optional<int> ParseInt(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
// "a[,b]": a number and an optional second one that defaults to the first (eye pairs: left, right);
// fields after the second are ignored. Empty when a present field is not a number.
std::optional<std::pair<float, float>> ParseFloatPair(std::string_view text);
// "true" exactly.
inline bool ParseBool(std::string_view text) { return text == "true"; }

// Shortest text that reads back to the same number, "." as decimal separator ("60", "0.5").
std::string FormatFloat(double value);
std::string FormatFloat(float value);

// Fills "{0}", "{1}" … with the arguments; other braces are kept as they are.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);

// Index of the name equal to `text` ignoring letter case, if any.
std::optional<int> FindIgnoreCase(std::string_view text, std::initializer_list<std::string_view> names);
std::optional<int> FindIgnoreCase(std::string_view text, std::span<const std::string_view> names);

// The member of an enumeration whose host name (a table in member order, kept beside the enum)
// equals `text` ignoring letter case.
template <class E, size_t N>
std::optional<E> EnumNamed(std::string_view text, const std::string_view (&names)[N]) {
  const auto index = FindIgnoreCase(text, std::span<const std::string_view>(names));
  return index ? std::optional<E>(static_cast<E>(*index)) : std::nullopt;
}

}  // namespace engine::text
