#pragma once
#include <string>

#include <glm/vec3.hpp>

#include "common/Gender.h"
#include "common/VrmSettings.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// The settings of one avatar (plain data, read from and written to JSON), known to the avatar as
// `Avatar::Status`. It lives here so that the saved-VRM records below the avatar can carry it.
struct AvatarStatus {
  ENGINE_RECORD(AvatarStatus)
  struct PlayStatus {
    ENGINE_RECORD(PlayStatus)
    bool fixedGender = false;
    Gender gender = Gender::Male;
  };
  struct AnimStatus {
    ENGINE_RECORD(AnimStatus)
    bool fixedPersona = false;
    std::string persona;
  };
  struct HandStatus {
    ENGINE_RECORD(HandStatus)
    float handScale = 1;
    float deviceScale = 1;
  };
  struct FaceStatus {
    ENGINE_RECORD(FaceStatus)
    float headScale = 0.1f;
    glm::vec3 targetOffset{0};
  };
  bool useShaderReload = false;
  PlayStatus play;
  AnimStatus anim;
  HandStatus hand;
  FaceStatus face;
  VrmSettings vrm;
};

}  // namespace avs
