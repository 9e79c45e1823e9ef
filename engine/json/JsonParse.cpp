#include "engine/json/JsonParse.h"

#include <optional>
#include <string>

#include <simdjson.h>

#include "engine/core/Settings.h"

namespace engine::json {

namespace {

using Json = nlohmann::json;

struct DepthExceeded {};

// nlohmann's own reader, with the depth checked on every event. It states what Parse accepts, the
// values it gives and its error texts; the fast path below gives way to it wherever it is not sure.
Result<Json> ParseWithNlohmann(std::string_view text, int maxDepth) {
  try {
    return Json::parse(
        text.begin(), text.end(),
        [maxDepth](int depth, Json::parse_event_t, Json&) {
          if (depth > maxDepth) throw DepthExceeded{};
          return true;
        },
        true);
  } catch (const DepthExceeded&) {
    return Fail("JSON nesting exceeds the depth limit of " + std::to_string(maxDepth));
  } catch (const Json::parse_error& e) {
    return Fail("text is not JSON (not valid JSON at byte " + std::to_string(e.byte) + ")");
  } catch (const Json::exception& e) {
    return Fail(std::string("text is not JSON (") + e.what() + ")");
  }
}

// nlohmann reads the integer "-0" as a signed integer, which simdjson's tree cannot tell from "0":
// such text (or a string holding "-0" that is not an exponent or a fraction) takes nlohmann's reader.
bool HasMinusZeroInteger(std::string_view text) {
  for (size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 2)) {
    const char before = at > 0 ? text[at - 1] : ' ';
    const char next = at + 2 < text.size() ? text[at + 2] : ' ';
    const bool exponent = before == 'e' || before == 'E';
    const bool more = next == '.' || next == 'e' || next == 'E' || (next >= '0' && next <= '9');
    if (!exponent && !more) return true;
  }
  return false;
}

// Copies simdjson's tree into `out` as nlohmann's reader would build it: non-negative integers
// unsigned, negative ones signed, anything with a fraction or exponent a double, the last of
// repeated keys kept. Depth counts as nlohmann's events count it: a value or key inside `depth`
// containers; false when that exceeds `maxDepth`.
bool Copy(simdjson::dom::element e, int depth, int maxDepth, Json& out) {
  using simdjson::dom::element_type;
  if (depth > maxDepth) return false;
  switch (e.type()) {
    case element_type::ARRAY: {
      simdjson::dom::array array = e.get_array().value_unsafe();
      out = Json::array();
      auto& items = *out.get_ptr<Json::array_t*>();
      items.reserve(array.size());
      for (simdjson::dom::element item : array)
        if (!Copy(item, depth + 1, maxDepth, items.emplace_back())) return false;
      return true;
    }
    case element_type::OBJECT: {
      simdjson::dom::object object = e.get_object().value_unsafe();
      out = Json::object();
      auto& members = *out.get_ptr<Json::object_t*>();
      // Keys mostly come in order (nlohmann writes them sorted), so each is tried at the end first;
      // a repeated key finds its first entry, which the copy overwrites.
      for (simdjson::dom::key_value_pair member : object) {
        auto at = members.emplace_hint(members.end(), std::string(member.key), nullptr);
        if (!Copy(member.value, depth + 1, maxDepth, at->second)) return false;
      }
      return true;
    }
    case element_type::INT64: {
      const int64_t v = e.get_int64().value_unsafe();
      if (v >= 0)
        out = uint64_t(v);
      else
        out = v;
      return true;
    }
    case element_type::UINT64: out = e.get_uint64().value_unsafe(); return true;
    case element_type::DOUBLE: out = e.get_double().value_unsafe(); return true;
    case element_type::STRING: out = std::string(e.get_string().value_unsafe()); return true;
    case element_type::BOOL: out = e.get_bool().value_unsafe(); return true;
    case element_type::NULL_VALUE: out = nullptr; return true;
  }
  return false;
}

// A thread keeps its parser's buffers (about 15 times the largest text it read) for texts up to
// this size, above the largest bundle entry's JSON (52 KB in the sample catalogue): about 2 MB a
// thread at most. A longer text is read with a parser of its own, freed after it.
constexpr size_t kKeptParserBytes = 128 * 1024;

// simdjson's validating reader, then a copy of its tree: several times faster than nlohmann's reader
// on bundle entries. Empty when simdjson refuses the text, or it holds what simdjson and nlohmann
// could read differently (their errors, their depth, numbers out of range, "-0"): nlohmann's reader
// then decides.
std::optional<Json> ParseFast(std::string_view text, int maxDepth) {
  if (text.empty() || HasMinusZeroInteger(text)) return std::nullopt;
  thread_local simdjson::dom::parser kept;
  simdjson::dom::parser own;
  simdjson::dom::parser& parser = text.size() <= kKeptParserBytes ? kept : own;
  simdjson::dom::element root;
  if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
  Json out;
  if (!Copy(root, 0, maxDepth, out)) return std::nullopt;
  return out;
}

// Empties containers bottom-up, so that each one's destructor meets only empty containers and
// scalars. Below kReleaseDepth the rest of a subtree is left to the destructor.
constexpr int kReleaseDepth = 256;
void Release(Json& value, int depth) {
  if (depth > kReleaseDepth) return;
  if (value.is_array()) {
    Json::array_t items;
    items.swap(*value.get_ptr<Json::array_t*>());
    for (Json& item : items) Release(item, depth + 1);
  } else if (value.is_object()) {
    Json::object_t members;
    members.swap(*value.get_ptr<Json::object_t*>());
    for (auto& member : members) Release(member.second, depth + 1);
  }
}

}  // namespace

void Release(nlohmann::json& value) {
  Release(value, 0);
  value = nullptr;
}

Limits Limits::FromSettings() {
  const Settings& s = Settings::Current();
  return {s.maxJsonBytes, s.maxJsonDepth};
}

Result<nlohmann::json> Parse(std::string_view text, const Limits& limits) {
  if (static_cast<int64_t>(text.size()) > limits.maxBytes)
    return Fail("JSON text of " + std::to_string(text.size()) + " bytes exceeds the size limit of " +
                std::to_string(limits.maxBytes));
  if (std::optional<Json> fast = ParseFast(text, limits.maxDepth)) return std::move(*fast);
  return ParseWithNlohmann(text, limits.maxDepth);
}

}  // namespace engine::json
