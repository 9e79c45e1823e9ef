#pragma once
#include <string>

#include "engine/core/TypeInfo.h"

namespace avs {

// Version of this scene, compared with the version the asset bundles were made for.
struct FrameworkSettings {
  ENGINE_RECORD(FrameworkSettings)
  int majorVersion = 0;
  int minorVersion = 0;
  int revision = 0;

  // Major and minor must match (revision is not compared); logs the outcome either way.
  bool Validate(const FrameworkSettings* assetBundleSettings) const;
  std::string ToString() const;
};

}  // namespace avs
