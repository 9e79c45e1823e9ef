#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/TypeInfo.h"
#include "motion/AdhocTrigger.h"

namespace avs {

// One staged arrangement of the photo booth: the camera, and per place the avatar's placement,
// pose and how strongly the camera frames its face and body.
struct PhotoBoothPreset {
  ENGINE_RECORD(PhotoBoothPreset)

  struct Camera {
    ENGINE_RECORD(Camera)
    glm::vec3 position{0};
    glm::vec3 angles{0};  // Euler degrees
    float fov = 30;
    float dutch = 0;
  };
  struct ShotTarget {
    ENGINE_RECORD(ShotTarget)
    float radius = 0.2f;
    float weight = 1;
  };
  struct Avatar {
    ENGINE_RECORD(Avatar)
    int point = 0;  // AvatarTransform::Mode the placement refers to
    glm::vec3 position{0};
    glm::vec3 angles{0};
    glm::vec3 scale{1};
    AdhocTrigger trigger;  // the one-off pose (no clip: the booth's own placeholder)
    ShotTarget face;
    ShotTarget body;
  };

  std::string presetName;
  bool usePushedCount = false;
  Camera camera;
  std::vector<Avatar> avatars;
};

}  // namespace avs
