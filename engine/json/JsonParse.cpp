#include "engine/json/JsonParse.h"

#include <string>

#include "engine/core/Settings.h"

namespace engine::json {

namespace {

struct DepthExceeded {};

}  // namespace

Limits Limits::FromSettings() {
  const Settings& s = Settings::Current();
  return {s.maxJsonBytes, s.maxJsonDepth};
}

Result<nlohmann::json> Parse(std::string_view text, const Limits& limits) {
  if (static_cast<int64_t>(text.size()) > limits.maxBytes)
    return Fail("JSON text of " + std::to_string(text.size()) + " bytes exceeds the size limit of " +
                std::to_string(limits.maxBytes));
  const int maxDepth = limits.maxDepth;
  try {
    return nlohmann::json::parse(
        text.begin(), text.end(),
        [maxDepth](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
          if (depth > maxDepth) throw DepthExceeded{};
          return true;
        },
        true);
  } catch (const DepthExceeded&) {
    return Fail("JSON nesting exceeds the depth limit of " + std::to_string(maxDepth));
  } catch (const nlohmann::json::parse_error& e) {
    return Fail("text is not JSON (not valid JSON at byte " + std::to_string(e.byte) + ")");
  } catch (const nlohmann::json::exception& e) {
    return Fail(std::string("text is not JSON (") + e.what() + ")");
  }
}

}  // namespace engine::json
