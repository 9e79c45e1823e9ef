/*
 * Registers the motion types in one place, so a single call makes them available by type.
 * Components go to the type registry, data assets to the asset registry, and state behaviours to
 * the animator's own registry through MotionBehaviours.
 */
#include "motion/MotionTypes.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/core/TypeInfo.h"
#include "motion/AvatarEffectController.h"
#include "motion/AvatarFacePoint.h"
#include "motion/FacePointTransform.h"
#include "motion/AvatarMotionController.h"
#include "motion/MotionBehaviours.h"
#include "motion/MotionTriggerProxy.h"
#include "motion/Raffle.h"
#include "motion/AvatarAnimatorController.h"
#include "common/AnimationClipOverrider.h"
#include "motion/AvatarPlayController.h"
#include "motion/HandController.h"
#include "motion/TriggerableGadget.h"

namespace avs {

void MotionTypes::Register() {
  using engine::TypeRegistry;
  TypeRegistry::Register(engine::Animator::StaticType());
  engine::DataAssetRegistry::Register<engine::AnimationClip>();
  engine::DataAssetRegistry::Register<engine::AnimatorController>();
  // The list holds pointers because an initializer list cannot hold references. They stay valid,
  // as each StaticType is expected to return a long-lived description.
  for (const engine::TypeInfo* t :
       {&AvatarFacePoint::StaticType(), &FacePointTransform::StaticType(), &AvatarEffectController::StaticType()})
    TypeRegistry::Register(*t);
  TypeRegistry::Register(AvatarMotionController::StaticType());
  engine::DataAssetRegistry::Register<MotionTriggerProxy>();
  // A raffle can be an asset of its own as well as a field inside RandomMotion.
  engine::DataAssetRegistry::Register<Raffle>();
  MotionBehaviours::Register();
  TypeRegistry::Register(AvatarAnimatorController::StaticType());
  TypeRegistry::Register(AnimationClipOverrider::StaticType());
  engine::DataAssetRegistry::Register<AnimationClipOverrideProxyBook>();
  engine::DataAssetRegistry::Register<AvatarPlayVariant>();
  engine::DataAssetRegistry::Register<AvatarPersonaVariant>();
  // HandProp is absent because it is abstract and cannot be created. Only its two concrete props
  // are listed.
  for (const engine::TypeInfo* t : {&AvatarPlayController::StaticType(), &HandController::StaticType(),
                                    &Smartphone::StaticType(), &Microphone::StaticType(), &TriggerableGadget::StaticType()})
    TypeRegistry::Register(*t);
}

}  // namespace avs
