#include "scene/SceneTypes.h"

#include "assets/AvatarCommonAsset.h"
#include "avatar/Avatar.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/content/ContentTypes.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/core/TypeInfo.h"

namespace avs {

void SceneTypes::Register() {
  engine::ContentTypes::RegisterEngineTypes();
  engine::DataAssetRegistry::Register<engine::HumanoidBoneMap>();
  engine::TypeRegistry::Register(Avatar::StaticType());
  engine::TypeRegistry::Register(AvatarCommonAsset::StaticType());
}

}  // namespace avs
