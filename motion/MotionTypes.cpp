#include "motion/MotionTypes.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/core/TypeInfo.h"
#include "motion/AvatarEffectController.h"
#include "motion/AvatarFacePoint.h"
#include "motion/FacePointTransform.h"

namespace avs {

void MotionTypes::Register() {
  using engine::TypeRegistry;
  TypeRegistry::Register(engine::Animator::StaticType());
  engine::DataAssetRegistry::Register<engine::AnimationClip>();
  engine::DataAssetRegistry::Register<engine::AnimatorController>();
  for (const engine::TypeInfo* t :
       {&AvatarFacePoint::StaticType(), &FacePointTransform::StaticType(), &AvatarEffectController::StaticType()})
    TypeRegistry::Register(*t);
}

}  // namespace avs
