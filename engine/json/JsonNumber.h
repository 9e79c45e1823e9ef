#pragma once
#include <nlohmann/json.hpp>

// The one rule for numbers read from outside JSON (records, templates, glTF): a number must be
// finite in the type it lands in, and an integer must be an integer within that type's range.
// Anything else is refused (never clamped, truncated or made infinite) and the reader names the field.
namespace engine::json {

// A number finite as a float (so |value| <= FLT_MAX); false otherwise.
bool ToFloat(const nlohmann::json& value, float& out);
// The same rule for a double that is used as a float later (glTF values).
bool ToFloatRange(const nlohmann::json& value, double& out);
// An integer (not 2.0) within [min, max].
bool ToInt(const nlohmann::json& value, long long min, long long max, long long& out);

}  // namespace engine::json
