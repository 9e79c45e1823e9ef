#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class Camera;

// A virtual camera that frames a target group. Each frame, on the scene's pre-render stage (after
// every avatar's late update, so it frames their final poses), it keeps its rotation and moves so
// that the group's extent on the picture (each target a sphere of its radius, projected with the
// output camera's aspect) fits `groupFraction` of the picture's width and height, whichever binds
// first: a wide group fills the width, a tall one the height. The group sits centred across and
// at `screenY` of the picture height (0 bottom, 1 top) as far as the fit allows. `damping`
// smooths the move (seconds to cover most of the way; 0 jumps). Then it puts its pose, field of
// view and dutch roll on the `output` camera. No live target: it stays where it is (and still
// drives the output).
class VirtualCamera : public Behaviour {
  ENGINE_COMPONENT(VirtualCamera)
 public:
  struct Target {
    Ref<Transform> transform;
    float weight = 1;  // 0 or less leaves it out
    float radius = 0.1f;
  };

  std::vector<Target> targets;
  Ref<Camera> output;
  float fieldOfView = 30;  // vertical, degrees
  float dutch = 0;         // roll, degrees
  float groupFraction = 0.8f;
  float screenY = 0.5f;
  float damping = 0;

  void Awake() override;
  // Frames the group now, without damping.
  void Snap();

 private:
  void Step(float dt);
};

}  // namespace engine
