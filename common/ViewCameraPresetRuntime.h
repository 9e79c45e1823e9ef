#pragma once
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "common/CameraView.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// The plain-data form of an avatar's camera preset: one camera status per view (entry 0 is the
// default view's and the fallback) and the dolly scaling of the default view. Its JSON is the
// record's: {"statuses":[{"view":0,"position":{"x":..,"y":..,"z":..},"angles":{..},"isOrth":false,
// "size":0.45,"fov":15}],"scaler":{"minScale":0.5,"maxScale":2,"minHeight":0.8,"lerpRate":2,
// "useAutoRate":false,"footOffset":0}}. Kept in the avatar's saved status (ReInitAvatar, VRM records).
struct ViewCameraPresetRuntime {
  ENGINE_RECORD(ViewCameraPresetRuntime)

  struct Status {
    ENGINE_RECORD(Status)
    CameraView view = CameraView::Default;
    glm::vec3 position{0};
    glm::vec3 angles{0};  // Euler degrees, applied z, x, then y
    bool isOrth = false;
    float size = 0.45f;
    float fov = 15;
  };

  struct DefaultScaler {
    ENGINE_RECORD(DefaultScaler)
    float minScale = 0.5f;
    float maxScale = 2;
    float minHeight = 0.8f;
    float lerpRate = 2;
    bool useAutoRate = false;
    float footOffset = 0;
  };

  std::vector<Status> statuses;
  DefaultScaler scaler;
};

}  // namespace avs
