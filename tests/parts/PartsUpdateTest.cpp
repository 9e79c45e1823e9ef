// An update's parts put on at once bind exactly what the same parts bind put on one update at a
// time: the same meshes, materials, bones and root bones on every renderer, the same objects in
// the same places, the same spring-bone colliders. Two copies of the sample avatar, dressed from
// the sample catalogue read in memory.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/AvatarCommonAsset.h"
#include "avatar/Avatar.h"
#include "avatar/AvatarManager.h"
#include "bench/support/SampleAssets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/springbone/SpringBone.h"
#include "engine/time/Player.h"

namespace avs::testing {
namespace {

bench::SampleAssets& Samples() { return bench::SampleAssets::Shared(false); }

struct Part {
  std::string bundle, asset;
  std::vector<std::string> options;
};

// A sample avatar in a scene of its own.
struct Dressed {
  engine::Player player;
  AvatarManager registry;
  Avatar* avatar = nullptr;

  Dressed() {
    auto common = Samples().Template("common", "avatarcommonasset.prefab");
    engine::GameObject& go = Samples().Template("avatar_f_model", "avatar.prefab")->Instantiate(player.scene());
    avatar = go.GetComponent<Avatar>();
    EXPECT_TRUE(avatar->Build(*common->GetComponent<AvatarCommonAsset>()));
    avatar->Init();
    registry[0]->SetAvatar(avatar);
  }
  void PutAtOnce(const std::vector<Part>& parts) {
    std::vector<AvatarManager::PartToPut> puts;
    for (const auto& p : parts) puts.push_back({Samples().Template(p.bundle, p.asset).get(), &p.options});
    registry.SetParts(*avatar, puts);
    player.scene().FlushDestroys();
  }
  void PutOneByOne(const std::vector<Part>& parts) {
    for (const auto& p : parts) registry.SetParts(*avatar, *Samples().Template(p.bundle, p.asset), p.options);
    player.scene().FlushDestroys();
  }
};

std::string PathOf(const engine::Transform* t, const engine::Transform& root) {
  if (!t) return "(none)";
  std::string path;
  for (; t && t != &root; t = t->parent()) path = "/" + t->gameObject().name() + path;
  return t ? path : "(outside) " + path;
}

// One line per object below `root` (pre-order): its path, activity, renderer and spring-bone wiring.
std::vector<std::string> Describe(engine::GameObject& root) {
  std::vector<std::string> lines;
  const engine::Transform& r = root.transform();
  root.Visit(true, [&](engine::GameObject& go) {
    std::string line = PathOf(&go.transform(), r) + (go.activeSelf() ? "" : " (inactive)");
    if (const auto* skin = go.GetComponent<engine::SkinnedMeshRenderer>()) {
      line += " mesh=" + (skin->sharedMesh ? skin->sharedMesh->name : std::string("(none)"));
      for (const auto& m : skin->sharedMaterials) line += " material=" + (m ? m->name : std::string("(none)"));
      line += " root=" + PathOf(skin->rootBone.get(), r);
      for (const auto& b : skin->bones) line += " bone=" + PathOf(b.get(), r);
    }
    if (const auto* spring = go.GetComponent<engine::SpringBone>())
      for (const auto& c : spring->colliders) line += " collider=" + PathOf(c ? &c->transform() : nullptr, r);
    lines.push_back(std::move(line));
    return true;
  });
  return lines;
}

const std::vector<Part> kFull = {
    {"head_f_0001", "head_f_0001_01.prefab"},
    {"eye_f_0001", "eye_f_0001_01.prefab"},
    {"mouth_f_0001", "mouth_f_0001.prefab"},
    {"nose_f_0001", "nose_f_0001_01.prefab"},
    {"brow_f_0001", "brow_f_0001_01.prefab"},
    {"facepaint_f_0001", "facepaint_f_0001_01.prefab"},
    {"hair_f_0002", "hair_f_0002.prefab"},
    {"body_f_0001", "body_f_0001_01.prefab"},
    {"setup_f_0002", "setup_f_0002_01.prefab"},
    {"socks_f_0001", "socks_f_0001_01.prefab"},
    {"shoes_f_0001", "shoes_f_0001_01.prefab"},
    {"accessory_cap_c_0002", "accessory_cap_c_0002_01.prefab", {"headtop"}},
    {"accessory_neck_c_0001", "accessory_neck_c_0001_01.prefab", {"neckorigin"}},
};

TEST(PartsUpdateTest, PartsPutAtOnceBindWhatPartsPutOneByOneBind) {
  engine::Debug::Capture log;
  // Each update after the full outfit replaces parts of the one before in one go: a cap worn on the
  // hair's ornament before and after new hair, garments changing under a scarf, one element twice.
  const std::vector<std::vector<Part>> updates = {
      kFull,
      {{"accessory_cap_c_0002", "accessory_cap_c_0002_01.prefab", {"headtop"}}, {"hair_f_0001", "hair_f_0001.prefab"}},
      {{"hair_f_0002", "hair_f_0002.prefab"},
       {"accessory_cap_c_0001", "accessory_cap_c_0001_01.prefab", {"headtop"}},
       {"hair_f_0002", "hair_f_0002.prefab"}},
      {{"tops_f_0003", "tops_f_0003_01.prefab"},
       {"bottoms_f_0004", "bottoms_f_0004_02.prefab"},
       {"accessory_wings_c_0002", "accessory_wings_c_0002_01.prefab", {"spineback"}},
       {"tops_f_0004", "tops_f_0004_01.prefab"}},
      {{"setup_f_0002", "setup_f_0002_02.prefab"},
       {"eye_f_0001", "eye_f_0001_01.prefab"},
       {"accessory_none_c_0001", "none_c_0001_01.prefab", {"neckorigin"}}},
  };
  Dressed atOnce, oneByOne;
  for (size_t i = 0; i < updates.size(); ++i) {
    atOnce.PutAtOnce(updates[i]);
    oneByOne.PutOneByOne(updates[i]);
    const auto expected = Describe(oneByOne.avatar->gameObject());
    const auto actual = Describe(atOnce.avatar->gameObject());
    ASSERT_EQ(actual.size(), expected.size()) << "update " << i;
    for (size_t line = 0; line < expected.size(); ++line) EXPECT_EQ(actual[line], expected[line]) << "update " << i;
    // A few frames, so that what the next update replaces has run.
    for (int f = 0; f < 3; ++f) atOnce.player.Step(1.0f / 60.0f), oneByOne.player.Step(1.0f / 60.0f);
  }
}

TEST(PartsUpdateTest, EveryMeshAPartBringsIsBoundToTheAvatarsBonesOfItsBoneNames) {
  engine::Debug::Capture log;
  Dressed avatar;
  avatar.PutAtOnce(kFull);
  // The renderer each mesh came from, in the part templates.
  std::map<const engine::Mesh*, const engine::SkinnedMeshRenderer*> sources;
  for (const auto& p : kFull)
    for (auto* skin :
         Samples().Template(p.bundle, p.asset)->root()->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
      sources.emplace(skin->sharedMesh.get(), skin);
  size_t checked = 0;
  const engine::Transform& root = avatar.avatar->transform();
  for (auto* skin : avatar.avatar->gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
    auto it = sources.find(skin->sharedMesh.get());
    if (it == sources.end() || PathOf(&skin->transform(), root).find("accessory") != std::string::npos) continue;
    const auto& from = it->second->bones;
    ASSERT_EQ(skin->bones.size(), from.size()) << skin->gameObject().name();
    for (size_t i = 0; i < from.size(); ++i) {
      ASSERT_TRUE(from[i] && skin->bones[i]) << skin->gameObject().name() << " bone " << i;
      EXPECT_EQ(skin->bones[i]->gameObject().name(), from[i]->gameObject().name());
      EXPECT_EQ(PathOf(skin->bones[i].get(), root).rfind("(outside)", 0), std::string::npos);
    }
    ++checked;
  }
  EXPECT_GE(checked, 7u);  // the face, hair, body and garment meshes
}

}  // namespace
}  // namespace avs::testing
