#include "avatar/Avatar.h"

namespace avs {

const engine::TypeInfo& Avatar::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<Avatar>("Avatar").Base<engine::Behaviour>().Build();
  return t;
}

// The face, tracker and motion controllers take these values once they are built onto the avatar.
void Avatar::SetEyeFigure(float, float) {}
void Avatar::SetMouthFigure(std::string_view, float) {}
void Avatar::SetMotionTrigger(std::string_view) {}
void Avatar::OnDiscard() {}

}  // namespace avs
