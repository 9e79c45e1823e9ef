#include "tests/parts/PartsFixture.h"

#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ShaderRegistry.h"
#include "engine/text/Text.h"
#include "parts/accessories/AccessoryController.h"
#include "parts/accessories/AccessoryNone.h"
#include "parts/accessories/AccessoryPoint.h"
#include "parts/blendshapes/AvatarShapeShifter.h"
#include "parts/PartsController.h"

namespace avs::testing {

namespace {

const char* const kSkeleton[] = {
    "root/hips/spine/spine_1/spine_2/neck/head/hair_root",
    "root/hips/spine/spine_1/spine_2/neck/head/accessory_headtop/anchor_0",
    "root/hips/spine/spine_1/spine_2/neck/head/accessory_eyefront/anchor_0",
    "root/hips/spine/spine_1/spine_2/neck/accessory_neckorigin/anchor_0",
    "root/hips/spine/spine_1/spine_2/accessory_spineback/anchor_0",
    "root/hips/spine/spine_1/spine_2/wing_root",
    "root/hips/spine/spine_1/spine_2/tie_root",
    "root/hips/spine/spine_1/spine_2/gene2",
    "root/hips/spine/gene3",
    "root/hips/topshem_root",
    "root/hips/skirt_root",
    "root/hips/gene1",
    "accessory_pet/anchor_0",
};

}  // namespace

PartsFixture::PartsFixture() {
  engine::GameObject& go = commonScene.CreateGameObject("AvatarCommonAsset");
  common = &go.AddComponent<AvatarCommonAsset>();
  boneScales = std::make_shared<BoneScaleVariant>();
  hairBook = std::make_shared<ColorProxyBook>();
  hairBook->primaryPropertyName = "_HairBlendColor";
  skinBook = std::make_shared<ColorProxyBook>();
  skinBook->primaryPropertyName = "_SkinColor";
  common->boneScales = boneScales;
  common->hairColorBook = hairBook;
  common->skinColorBook = skinBook;
  faceBook = std::make_shared<BlendShapeAddressBook>();
  faceBook->addresses = {{"Fat", "mesh_face", "Face.Fat", 1000}, {"Long", "mesh_face", "Face.Long", 1000}};
}

engine::Transform& PartsFixture::Bone(engine::Transform& root, const std::string& path) {
  engine::Transform* at = &root;
  for (const auto& name : engine::text::Split(path, '/')) {
    engine::Transform* next = nullptr;
    for (engine::Transform* c : at->children())
      if (c->gameObject().name() == name) next = c;
    if (!next) {
      next = &root.scene().CreateGameObject(name, at).transform();
      next->setLocalPosition(glm::vec3(0, 0.1f, 0));
    }
    at = next;
  }
  return *at;
}

engine::SkinnedMeshRenderer& PartsFixture::AddRenderer(engine::GameObject& parent, const std::string& name,
                                                       engine::Transform& skeleton, const std::vector<std::string>& bones,
                                                       const std::vector<std::string>& shapes, const std::string& shader) {
  engine::GameObject& go = parent.scene().CreateGameObject(name, &parent.transform());
  auto& r = go.AddComponent<engine::SkinnedMeshRenderer>();
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = name;
  mesh->positions = {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}};
  mesh->subMeshes = {{0, 1, 2}};
  mesh->boneWeights.resize(3);
  for (const auto& shape : shapes) mesh->blendShapes.push_back({shape, {{100, {{0, 0.01f, 0}, {0, 0, 0}, {0, 0, 0}}, {}}}});
  for (const auto& b : bones) {
    engine::Transform& bone = Bone(skeleton, b);
    r.bones.emplace_back(&bone);
    mesh->bindPoses.push_back(glm::mat4(1));
  }
  r.rootBone = &Bone(skeleton, "root/hips");
  r.sharedMesh = mesh;
  auto material = std::make_shared<engine::Material>(engine::ShaderRegistry::Get(shader));
  material->name = name + "_material";
  r.sharedMaterials = {material};
  return r;
}

engine::GameObject& PartsFixture::Child(const std::string& path) const {
  engine::Transform* t = avatar->transform().Find(path);
  EXPECT_NE(t, nullptr) << path;
  return t->gameObject();
}

engine::SkinnedMeshRenderer& PartsFixture::Renderer(const std::string& name) const {
  return *Child(name).GetComponent<engine::SkinnedMeshRenderer>();
}

Avatar& PartsFixture::MakeAvatar() {
  engine::GameObject& root = scene().CreateGameObject("Avatar");
  engine::Transform& t = root.transform();
  for (const char* path : kSkeleton) Bone(t, path);
  root.scene().CreateGameObject("none_c_0001_01", &t).AddComponent<AccessoryNone>();
  for (const char* point : {"accessory_headtop", "accessory_eyefront", "accessory_neckorigin", "accessory_spineback",
                            "accessory_pet"}) {
    engine::Transform* p = nullptr;
    root.Visit(true, [&](const engine::GameObject& go) {
      if (go.name() == point) p = const_cast<engine::Transform*>(&go.transform());
      return p == nullptr;
    });
    auto& ap = p->gameObject().AddComponent<AccessoryPoint>();
    for (int type = 0; type < int(AccessoryPointType::All); ++type)
      if (std::string("accessory_") + std::string(AccessoryPointName(AccessoryPointType(type))) == point)
        ap.type = AccessoryPointType(type);
    ap.anchors.emplace_back(p->GetChild(0));
  }

  auto& face = AddRenderer(root, "mesh_face", t, {"root/hips/spine/spine_1/spine_2/neck/head"}, {"Face.Fat", "Face.Long"},
                           "Avatar/Skin");
  auto& eyes = AddRenderer(root, "mesh_BlendShapeEye", t, {"root/hips/spine/spine_1/spine_2/neck/head"},
                           {"Eye.Happy", "Eye.Left"});
  auto& mouth = AddRenderer(root, "mesh_mouth", t, {"root/hips/spine/spine_1/spine_2/neck/head"}, {"Mouth.a"});
  auto& brow = AddRenderer(root, "mesh_brow", t, {"root/hips/spine/spine_1/spine_2/neck/head"}, {},
                           "Avatar/HairBlow Transparent");
  auto& hair = AddRenderer(root, "mesh_hair", t, {"root/hips/spine/spine_1/spine_2/neck/head"}, {"Hair.Flat"},
                           "Avatar/Hair");
  auto& body = AddRenderer(root, "mesh_body", t, {"root/hips"}, {}, "Avatar/Skin");
  std::vector<engine::SkinnedMeshRenderer*> garments;
  for (const char* g : {"mesh_setup", "mesh_tops", "mesh_bottoms", "mesh_socks", "mesh_shoes"})
    garments.push_back(&AddRenderer(root, g, t, {"root/hips"}));

  auto& head = root.AddComponent<AvatarHead>();
  head.preset.meshReplaceTargets = {&face.gameObject()};
  head.preset.blendShapeTargets = {{&face, {{"Face.Fat", 0, "Face.Fat"}, {"Face.Long", 1, "Face.Long"}}}};
  head.preset.heads = faceBook;
  head.nose = {{&face, 0}};
  head.facePaint = {{&face, 0}};
  auto& avatarEyes = root.AddComponent<AvatarEyes>();
  avatarEyes.preset.meshReplaceTargets = {&eyes.gameObject()};
  avatarEyes.blows = {{&brow, "Avatar/HairBlow Transparent"}};
  auto& avatarMouth = root.AddComponent<AvatarMouth>();
  avatarMouth.preset.meshReplaceTargets = {&mouth.gameObject()};
  auto& palette = root.AddComponent<AvatarPalette>();
  palette.targets = {&body, &face, &hair};
  auto& avatarHair = root.AddComponent<AvatarHair>();
  avatarHair.skin = &hair;
  auto& clothes = root.AddComponent<AvatarClothes>();
  clothes.skin.setup = garments[0];
  clothes.skin.tops = garments[1];
  clothes.skin.bottoms = garments[2];
  clothes.skin.socks = garments[3];
  clothes.skin.shoes = garments[4];
  clothes.skin.body = &body;
  clothes.busts.left = &Bone(t, "root/hips/spine/spine_1/leftBust");
  clothes.busts.right = &Bone(t, "root/hips/spine/spine_1/rightBust");
  clothes.busts.presets = {{"f_Small", glm::vec3(0.8f), false}, {"f_Medium", glm::vec3(1), true}};

  auto& shifter = root.AddComponent<AvatarShapeShifter>();
  shifter.root = &root;
  shifter.head = &head;
  shifter.eyes = &avatarEyes;
  shifter.mouth = &avatarMouth;
  shifter.palette = &palette;
  shifter.clothes = &clothes;
  shifter.hair = &avatarHair;

  auto& controller = root.AddComponent<PartsController>();
  for (int type = 0; type <= int(RootBoneType::Gene3); ++type)
    if (engine::Transform* r = t.Find(RootBoneTypeUtil::GetExtraBoneName(RootBoneType(type))))
      controller.copyPointRootList.push_back({RootBoneType(type), r});
  auto& accessories = root.AddComponent<AccessoryController>();

  avatar = &root.AddComponent<Avatar>();
  avatar->isPlimo = true;
  avatar->parts = &controller;
  avatar->shapeShifter = &shifter;
  avatar->accessory = &accessories;
  EXPECT_TRUE(avatar->Build(*common));
  avatar->Init();
  registry[0]->SetAvatar(avatar);
  return *avatar;
}

std::shared_ptr<engine::Prefab> PartsFixture::MakePart(const std::string& name) {
  auto prefab = std::make_shared<engine::Prefab>();
  engine::GameObject& root = prefab->scene().CreateGameObject(name);
  prefab->setRoot(&root);
  Bone(root.transform(), "root/hips/spine/spine_1/spine_2/neck/head");
  parts.push_back(prefab);
  return prefab;
}

void PartsFixture::Put(const std::shared_ptr<engine::Prefab>& part, const std::vector<std::string>& options) {
  registry.SetParts(*avatar, *part, options);
}

}  // namespace avs::testing
