#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/content/DataAsset.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Color.h"

namespace engine {
class RuntimeAnimatorController;
}

namespace avs {

// The lighting set-ups of the common asset: per light mode, numbered set-ups that name the scene's
// lights (by object name) with their angles, intensity, colour and optional animation.
class LightPreset : public engine::DataAsset {
 public:
  ENGINE_RECORD(LightPreset)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }

  struct Light {
    ENGINE_RECORD(Light)
    std::string name;
    glm::vec3 angles{0};  // local Euler angles, degrees
    float intensity = 1;
    engine::Color color = engine::Color::White();
    std::shared_ptr<engine::RuntimeAnimatorController> runtime;  // none: no animation
  };
  struct LightEnv {
    ENGINE_RECORD(LightEnv)
    int no = 0;
    std::vector<Light> lights;
  };
  struct Book {
    ENGINE_RECORD(Book)
    int mode = 0;  // LightController::Mode
    std::vector<LightEnv> envs;
  };

  std::vector<Book> books;
};

}  // namespace avs
