#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/vcam/VirtualCamera.h"
#include "view/PhotoBoothGroupTarget.h"

namespace engine {
class Camera;
}

namespace avs {

// The camera rig of the common asset: a virtual camera that frames the photo booth's group and,
// while active, drives the main camera.
class CameraRigController : public engine::Behaviour {
  ENGINE_COMPONENT(CameraRigController)
 public:
  engine::Ref<engine::VirtualCamera> vcam;

  // Drives `brain` (the main camera); moves the rig under the camera's parent. A rig without a
  // virtual camera gets one. Starts inactive.
  void Build(engine::Camera& brain);
  void SetActive(bool active);
  bool active() const;
  // The lens: field of view and dutch roll; the rest stays.
  void Apply(float fov, float dutch);
  engine::Transform* vcamTransform() const;
  void SetPhotoBoothGroup(const std::vector<PhotoBoothGroupTarget>& targets);
};

}  // namespace avs
