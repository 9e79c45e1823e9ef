#pragma once
#include <string>

#include "engine/core/TypeInfo.h"

namespace avs {

// A host command wrapped with what it must wait for, read from JSON.
struct ApiRequest {
  ENGINE_RECORD(ApiRequest)
  std::string gameObject;
  std::string method;
  std::string message;  // empty: the command is called without an argument
  bool execOnYieldNull = false;
  bool requireAvatar = false;
  bool requireLazyAsset = false;
  std::string hash;  // set by the host, not read by the scene
};

}  // namespace avs
