#include "scene/SceneTypes.h"

#include "assets/AvatarCommonAsset.h"
#include "avatar/Avatar.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/content/ContentTypes.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/core/TypeInfo.h"
#include "engine/springbone/SpringBone.h"
#include "engine/springbone/SpringBoneCollider.h"
#include "parts/AccessoryAvatarSelector.h"
#include "parts/AccessoryCap.h"
#include "parts/AccessoryController.h"
#include "parts/AccessoryGlasses.h"
#include "parts/AccessoryNone.h"
#include "parts/AccessoryPet.h"
#include "parts/AccessoryPoint.h"
#include "parts/AccessoryScarf.h"
#include "parts/AccessoryWings.h"
#include "parts/AdditionalBone.h"
#include "parts/AvatarClothes.h"
#include "parts/AvatarEyes.h"
#include "parts/AvatarHair.h"
#include "parts/AvatarHead.h"
#include "parts/AvatarMouth.h"
#include "parts/AvatarPalette.h"
#include "parts/AvatarShapeShifter.h"
#include "parts/BlendShapeAddressBook.h"
#include "parts/BoneScaleVariant.h"
#include "parts/BoneTransfer.h"
#include "parts/ColorProxyBook.h"
#include "parts/PartsBrows.h"
#include "parts/PartsClothes.h"
#include "parts/PartsController.h"
#include "parts/PartsEyes.h"
#include "parts/PartsFacePaint.h"
#include "parts/PartsHair.h"
#include "parts/PartsHairOrnament.h"
#include "parts/PartsHead.h"
#include "parts/PartsModelSetting.h"
#include "parts/PartsMouth.h"
#include "parts/PartsNose.h"
#include "parts/PartsSetupOrTops.h"
#include "parts/RemovableBone.h"

namespace avs {

void SceneTypes::Register() {
  using engine::TypeRegistry;
  engine::ContentTypes::RegisterEngineTypes();
  engine::DataAssetRegistry::Register<engine::HumanoidBoneMap>();
  TypeRegistry::Register(Avatar::StaticType());
  TypeRegistry::Register(AvatarCommonAsset::StaticType());
  // Secondary motion.
  TypeRegistry::Register(engine::SpringBone::StaticType());
  TypeRegistry::Register(engine::SpringBoneCollider::StaticType());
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
  engine::DataAssetRegistry::Register<BoneScaleVariant>();
  engine::DataAssetRegistry::Register<ColorProxyBook>();
}

}  // namespace avs
