/*
 * Describes the version record and compares two such versions. Validate settles the match first,
 * then uses ToString to write both versions into a single log line, whichever way the comparison
 * went.
 */
#include "common/FrameworkSettings.h"

#include "engine/log/Debug.h"

namespace avs {

const engine::TypeInfo& FrameworkSettings::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<FrameworkSettings>("FrameworkSettings")
                                        .Field("majorVersion", &FrameworkSettings::majorVersion)
                                        .Field("minorVersion", &FrameworkSettings::minorVersion)
                                        .Field("revision", &FrameworkSettings::revision)
                                        .Build();
  return t;
}

std::string FrameworkSettings::ToString() const {
  return std::to_string(majorVersion) + "." + std::to_string(minorVersion) + "." + std::to_string(revision);
}

// With 2.1.0 here, 2.1.7 matches and 2.2.0 does not. A null `other` counts as a mismatch and is
// logged as "(none)"; the caller gets the result and decides what follows.
bool FrameworkSettings::Validate(const FrameworkSettings* other) const {
  const bool match = other && other->majorVersion == majorVersion && other->minorVersion == minorVersion;
  const std::string versions = ToString() + " -> " + (other ? other->ToString() : std::string("(none)"));
  if (match) engine::Debug::Log("framework/assetbundle match: " + versions);
  else engine::Debug::LogError("framework/assetbundle not match: " + versions);
  return match;
}

}  // namespace avs
