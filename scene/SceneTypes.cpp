/*
 * Fills the two registries through which templates find their types by name. Components go to
 * TypeRegistry as TypeInfo objects, while data assets go to DataAssetRegistry by their C++ type.
 * Registration is an explicit list, so a new type that templates may name needs its header and an
 * entry here, in the registry of its kind. SceneSetup calls this before it creates the first
 * object of the scene.
 */
#include "scene/SceneTypes.h"

#include "assets/AvatarCommonAsset.h"
#include "avatar/Avatar.h"
#include "capture/PhotoBoothVariant.h"
#include "effects/CollisionCollector.h"
#include "effects/CollisionHandler.h"
#include "effects/GiftEffectCracker.h"
#include "effects/GiftEffectDrop.h"
#include "effects/GiftEffectManager.h"
#include "effects/SingaroAsset.h"
#include "effects/SingaroEffect.h"
#include "effects/SingaroEffectManager.h"
#include "effects/SubParticle.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/content/ContentTypes.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/core/TypeInfo.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/springbone/SpringBone.h"
#include "engine/springbone/SpringBoneCollider.h"
#include "motion/FaceTrackerStatus.h"
#include "motion/MotionTypes.h"
#include "parts/PartsController.h"
#include "parts/PartsModelSetting.h"
#include "parts/accessories/AccessoryAvatarSelector.h"
#include "parts/accessories/AccessoryCap.h"
#include "parts/accessories/AccessoryController.h"
#include "parts/accessories/AccessoryGlasses.h"
#include "parts/accessories/AccessoryNone.h"
#include "parts/accessories/AccessoryPet.h"
#include "parts/accessories/AccessoryPoint.h"
#include "parts/accessories/AccessoryScarf.h"
#include "parts/accessories/AccessoryWings.h"
#include "parts/blendshapes/AvatarShapeShifter.h"
#include "parts/blendshapes/BlendShapeAddressBook.h"
#include "parts/body/AdditionalBone.h"
#include "parts/body/BoneScaleVariant.h"
#include "parts/body/BoneTransfer.h"
#include "parts/body/RemovableBone.h"
#include "parts/clothes/AvatarClothes.h"
#include "parts/clothes/PartsClothes.h"
#include "parts/clothes/PartsSetupOrTops.h"
#include "parts/face/AvatarEyes.h"
#include "parts/face/AvatarHead.h"
#include "parts/face/AvatarMouth.h"
#include "parts/face/PartsBrows.h"
#include "parts/face/PartsEyes.h"
#include "parts/face/PartsFacePaint.h"
#include "parts/face/PartsHead.h"
#include "parts/face/PartsMouth.h"
#include "parts/face/PartsNose.h"
#include "parts/hair/AvatarHair.h"
#include "parts/hair/PartsHair.h"
#include "parts/hair/PartsHairOrnament.h"
#include "parts/materials/AvatarPalette.h"
#include "parts/materials/ColorProxyBook.h"
#include "view/AvatarViewCoordinator.h"
#include "view/LightPreset.h"
#include "view/ViewCameraVariant.h"

#include "assets/VrmAssetCatalog.h"

namespace avs {

// The components that SceneSetup adds directly in code, such as AvatarSceneManager and ApiHandler,
// have no entry in this list; those named here are for templates. The longer groups loop over
// pointers because an initializer list cannot hold references, and this way no TypeInfo is copied.
// Taking the address also requires StaticType to return a reference to a lasting object, not a
// temporary.
void SceneTypes::Register() {
  using engine::TypeRegistry;
  // The engine keeps its own list behind this call; the engine types named one by one below are
  // registered in addition to it.
  engine::ContentTypes::RegisterEngineTypes();
  // Belongs to the engine but is a data asset, so it goes to the data-asset registry and not to
  // TypeRegistry like the components around it.
  engine::DataAssetRegistry::Register<engine::HumanoidBoneMap>();
  // Avatar and the two types after it stand alone; the components an avatar model is assembled
  // from follow in their own group further down.
  TypeRegistry::Register(Avatar::StaticType());
  TypeRegistry::Register(AvatarCommonAsset::StaticType());
  TypeRegistry::Register(AvatarViewCoordinator::StaticType());
  // Motion types are listed in MotionTypes, so a new one is added there and reaches this registry
  // through the call.
  MotionTypes::Register();
  // Secondary motion.
  TypeRegistry::Register(engine::SpringBone::StaticType());
  // Registered as a type of its own: the entry for SpringBone does not cover the collider.
  TypeRegistry::Register(engine::SpringBoneCollider::StaticType());
  // Stream effects: the gift and karaoke templates.
  for (const engine::TypeInfo* t :
       {&GiftEffectManager::StaticType(), &GiftEffectDrop::StaticType(), &GiftEffectCracker::StaticType(),
        &SubParticle::StaticType(), &CollisionHandler::StaticType(), &CollisionCollector::StaticType(),
        &SingaroAsset::StaticType(), &SingaroEffectManager::StaticType(), &SingaroEffect::StaticType()})
    TypeRegistry::Register(*t);
  // Physics and particles (gift and stage-effect templates).
  for (const engine::TypeInfo* t :
       {&engine::Rigidbody::StaticType(), &engine::SphereCollider::StaticType(), &engine::BoxCollider::StaticType(),
        &engine::ParticleSystem::StaticType(), &engine::ParticleSystemRenderer::StaticType()})
    TypeRegistry::Register(*t);
  // The avatar model's parts assembly.
  for (const engine::TypeInfo* t :
       {&PartsController::StaticType(), &RemovableBone::StaticType(), &AvatarShapeShifter::StaticType(),
        &AvatarHead::StaticType(), &AvatarEyes::StaticType(), &AvatarMouth::StaticType(), &AvatarHair::StaticType(),
        &AvatarClothes::StaticType(), &AvatarPalette::StaticType(), &AccessoryController::StaticType(),
        &AccessoryPoint::StaticType(), &BoneTransfer::StaticType()})
    TypeRegistry::Register(*t);
  // What part templates carry.
  for (const engine::TypeInfo* t :
       {&PartsModelSetting::StaticType(), &AdditionalBone::StaticType(), &PartsHead::StaticType(),
        &PartsEyes::StaticType(), &PartsMouth::StaticType(), &PartsNose::StaticType(), &PartsFacePaint::StaticType(),
        &PartsBrows::StaticType(), &PartsHair::StaticType(), &PartsHairOrnament::StaticType(),
        &PartsClothes::StaticType(), &PartsSetupOrTops::StaticType()})
    TypeRegistry::Register(*t);
  // Accessories.
  for (const engine::TypeInfo* t :
       {&Accessory::StaticType(), &AccessoryNone::StaticType(), &AccessoryGlasses::StaticType(),
        &AccessoryCap::StaticType(), &AccessoryScarf::StaticType(), &AccessoryWings::StaticType(),
        &AccessoryPet::StaticType(), &AccessoryAvatarSelector::StaticType()})
    TypeRegistry::Register(*t);
  // Data assets.
  engine::DataAssetRegistry::Register<BlendShapeAddressBook>();
  // Its header lies in the motion folder, yet it is registered here beside the other data assets
  // and not left to MotionTypes.
  engine::DataAssetRegistry::Register<FaceTrackerStatus>();
  engine::DataAssetRegistry::Register<BoneScaleVariant>();
  engine::DataAssetRegistry::Register<ColorProxyBook>();
  // These calls need the complete type, so each asset's header must stay included above even
  // though nothing else in the code here uses it.
  engine::DataAssetRegistry::Register<VrmAssetCatalog>();
  engine::DataAssetRegistry::Register<LightPreset>();
  engine::DataAssetRegistry::Register<PhotoBoothVariant>();
  // Data assets are passed as template arguments, one call per type, so they cannot share a loop
  // over TypeInfo pointers as the components do.
  engine::DataAssetRegistry::Register<ViewCameraVariant>();
}

}  // namespace avs
