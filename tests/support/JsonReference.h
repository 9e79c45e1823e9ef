#pragma once
// What engine::json::Parse must give for any text, stated with nlohmann's reader alone: its values
// (with their number kinds), its refusals and the error texts, the depth checked on every event.
// The tests and the JSON fuzz target hold Parse to it.
#include <cstring>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"
#include "engine/json/JsonParse.h"

namespace avs::test {

inline engine::Result<nlohmann::json> ReferenceJsonParse(std::string_view text, const engine::json::Limits& limits) {
  using Json = nlohmann::json;
  struct Deep {};
  if (static_cast<int64_t>(text.size()) > limits.maxBytes)
    return engine::Fail("JSON text of " + std::to_string(text.size()) + " bytes exceeds the size limit of " +
                        std::to_string(limits.maxBytes));
  const int maxDepth = limits.maxDepth;
  try {
    return Json::parse(
        text.begin(), text.end(),
        [maxDepth](int depth, Json::parse_event_t, Json&) {
          if (depth > maxDepth) throw Deep{};
          return true;
        },
        true);
  } catch (const Deep&) {
    return engine::Fail("JSON nesting exceeds the depth limit of " + std::to_string(maxDepth));
  } catch (const Json::parse_error& e) {
    return engine::Fail("text is not JSON (not valid JSON at byte " + std::to_string(e.byte) + ")");
  } catch (const Json::exception& e) {
    return engine::Fail(std::string("text is not JSON (") + e.what() + ")");
  }
}

// Equal values of equal kinds all the way down (nlohmann's == takes 0 and 0u, or 1 and 1.0, as equal).
inline bool SameJson(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!SameJson(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
      if (ia.key() != ib.key() || !SameJson(*ia, *ib)) return false;
    return true;
  }
  if (a.is_number_float()) {  // bit for bit: -0.0 is not 0.0
    const double x = a.get<double>(), y = b.get<double>();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

}  // namespace avs::test
