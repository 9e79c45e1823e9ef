/*
 * Checked conversions from JSON numbers, which report failure instead of altering a value to fit.
 */
#include "engine/json/JsonNumber.h"

#include <cmath>
#include <limits>

namespace engine::json {

bool ToFloatRange(const nlohmann::json& value, double& out) {
  if (!value.is_number()) return false;
  const double d = value.get<double>();
  // Tested before ToFloat narrows, since casting a double beyond float's range is undefined.
  if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
  out = d;
  return true;
}

bool ToFloat(const nlohmann::json& value, float& out) {
  double d = 0;
  if (!ToFloatRange(value, d)) return false;
  out = static_cast<float>(d);
  return true;
}

bool ToInt(const nlohmann::json& value, long long min, long long max, long long& out) {
  // Compared as unsigned, so a value above the signed maximum cannot wrap negative; a negative
  // `max` is ruled out first because its cast would be huge.
  if (value.is_number_unsigned()) {
    const auto u = value.get<unsigned long long>();
    if (max < 0 || u > static_cast<unsigned long long>(max)) return false;
    out = static_cast<long long>(u);
    return out >= min;
  }
  if (!value.is_number_integer()) return false;
  const long long v = value.get<long long>();
  if (v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace engine::json
