/*
 * Builds the avatar, part templates and renderers that the parts tests work on. The constructor
 * prepares the common asset; a test then calls MakeAvatar, which needs that asset, builds parts on
 * a bare skeleton and puts them on through the registry. Bone underlies most of this: it finds or
 * makes transforms by path, so skeletons, copy points and renderer bones can be asked for in any
 * order without duplicates.
 */
#include "tests/parts/PartsFixture.h"

#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ShaderRegistry.h"
#include "engine/text/Text.h"

namespace avs::testing {

PartsFixture::PartsFixture() {
  engine::GameObject& go = commonScene.CreateGameObject("AvatarCommonAsset");
  common = &go.AddComponent<AvatarCommonAsset>();
  boneScales = std::make_shared<BoneScaleVariant>();
  hairBook = std::make_shared<ColorProxyBook>();
  hairBook->primaryPropertyName = "_HairBlendColor";
  skinBook = std::make_shared<ColorProxyBook>();
  skinBook->primaryPropertyName = "_SkinColor";
  // The asset and the fixture share these objects, so what a test later fills in through the
  // fixture's members is what the avatar sees.
  common->boneScales = boneScales;
  common->hairColorBook = hairBook;
  common->skinColorBook = skinBook;
}

// Walks the path one name at a time and creates only what is missing, so asking twice gives the
// same transform. An empty name list would return the root. Among siblings of one name the last is
// taken.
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
  // One frame at weight 100 lifts the first vertex by 0.01 and leaves the other two where they
  // are.
  for (const auto& shape : shapes) mesh->blendShapes.push_back({shape, {{100, {{0, 0.01f, 0}, {0, 0, 0}, {0, 0, 0}}, {}}}});
  for (const auto& b : bones) {
    engine::Transform& bone = Bone(skeleton, b);
    r.bones.emplace_back(&bone);
    // Bones and bind poses are matched by index, so both lists grow together.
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
  engine::GameObject& root = samples.Template("avatar_f_model", "avatar.prefab")->Instantiate(scene());
  avatar = root.GetComponent<Avatar>();
  // Build takes the common asset and comes before Init; only then does the registry's first entry
  // get the avatar.
  EXPECT_TRUE(avatar->Build(*common));
  avatar->Init();
  registry[0]->SetAvatar(avatar);
  return *avatar;
}

// Each template lives in its own scene, apart from the player's, with only the chain down to the
// head below its root.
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
