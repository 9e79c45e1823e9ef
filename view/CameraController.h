#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "common/CameraView.h"
#include "engine/core/Ref.h"
#include "engine/rx/Subject.h"

namespace engine {
class Camera;
class GameObject;
class Prefab;
class Transform;
}  // namespace engine

namespace avs {

class CameraRigController;
struct PhotoBoothGroupTarget;

// Drives the scene's main camera. Two modes: the current avatar's own framing (Default, the main
// camera itself moves) and the virtual-camera rig that frames a group (PhotoBooth, the rig's
// virtual camera moves and the main camera follows it). One camera state is kept per mode; Apply
// puts the current mode's state on the camera. Every change publishes OnNotifyApply; the scene
// manager answers it with the current avatar's default state and Apply.
class CameraController {
 public:
  enum class Mode { Default = 0, PhotoBooth = 1, All = 2 };  // All: no state is applied
  using View = CameraView;

  struct State {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    bool isOrth = false;
    float size = 5;  // orthographic half-height
    float fov = 60;  // vertical, degrees
    float dutch = 0;  // lens roll, rig only
  };

  CameraController();
  ~CameraController();

  // Takes `main` as the camera to drive; with a rig template, makes its instance (named after the
  // template) next to the camera. Both states start as the camera's present settings.
  void Build(engine::Camera& main, const engine::Prefab* cameraRig);
  bool built() const { return main_ != nullptr; }

  void SetMode(Mode mode);
  Mode current() const { return current_; }
  // Replaces the default state; no state (a preset without one) leaves it as it was.
  void UpdateDefault(const std::optional<State>& state, bool notify);
  void UpdatePhotoBooth(const State& state, const std::vector<PhotoBoothGroupTarget>& targets);
  void Apply();
  void ApplyCameraRig(bool enable);
  void ApplyCamera(const State& state);
  const State& state(Mode mode) const { return states_[static_cast<int>(mode)]; }
  CameraRigController* cameraRig() const { return rig_.get(); }

  // The view whose name equals `command` ignoring letter case; Default for any other text.
  static View ParseView(std::string_view command);
  // "orth,1.41,0.35" (orthographic, y 1.41, size 0.35) or "persp,1.2,20" (perspective, fov 20):
  // edits the default state in place. Fewer than three fields or a non-number change nothing.
  bool ParseDefault(std::string_view command);

  engine::Subject<CameraController*>& OnNotifyApply() { return subNotifyApply; }

 private:
  engine::Ref<engine::Camera> main_;
  engine::Ref<engine::Transform> target_;
  engine::Ref<CameraRigController> rig_;
  Mode current_ = Mode::Default;
  std::array<State, 2> states_{};
  engine::Subject<CameraController*> subNotifyApply;
};

}  // namespace avs
