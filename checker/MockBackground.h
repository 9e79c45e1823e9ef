#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Camera;
class Material;
class Texture2D;
}  // namespace engine

namespace avs {

// A stand-in for the picture a streaming app shows behind the avatar: a far quad that fills the
// main camera's view, with one of a few built-in pictures. It hangs below the camera, so it
// follows every view change; it is off until shown.
class MockBackground final : public engine::Behaviour {
 public:
  static constexpr int kPictureCount = 3;

  // Shows picture `index` (0 to kPictureCount - 1) behind everything `camera` sees.
  void Show(engine::Camera& camera, int index);
  void Hide();
  // The picture shown, or -1.
  int shown() const { return shown_; }

 private:
  std::vector<std::shared_ptr<engine::Texture2D>> pictures_;
  std::shared_ptr<engine::Material> material_;
  int shown_ = -1;
};

}  // namespace avs
