#pragma once
// The sample catalogue's female avatar in a live scene, and part templates built in code, for the
// parts-assembly tests. The avatar's skeleton starts "root/hips/spine/spine_1/spine_2/neck/head",
// its extra-bone roots (hair_root, skirt_root, gene1, ...) and accessory points hang where the
// catalogue puts them, and its renderers are direct children of the avatar root ("mesh_face",
// "mesh_BlendShapeEye", "mesh_mouth", "mesh_hair", "mesh_setup", ...). The common asset is built in
// code, with bone-scale settings and colour books the tests fill.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/AvatarCommonAsset.h"
#include "avatar/Avatar.h"
#include "avatar/AvatarManager.h"
#include "bench/support/SampleAssets.h"
#include "engine/content/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/time/Player.h"
#include "parts/body/BoneScaleVariant.h"
#include "parts/materials/ColorProxyBook.h"

namespace avs::testing {

class PartsFixture : public ::testing::Test {
 protected:
  PartsFixture();

  engine::Scene& scene() { return player.scene(); }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) player.Step(dt);
  }

  // The avatar, instantiated from the sample template and built with `common` (Build and Init).
  Avatar& MakeAvatar();
  // A part template named `name` with the skeleton "root/hips/spine/spine_1/spine_2/neck/head" below
  // its root.
  std::shared_ptr<engine::Prefab> MakePart(const std::string& name);
  // The transform at `path` below `root`, made (with its missing parents) when absent.
  static engine::Transform& Bone(engine::Transform& root, const std::string& path);
  // A skinned renderer on a new child `name` of `parent`, bound to `bones` (paths below `skeleton`),
  // whose mesh has the given blend shapes, with one material on `shader`.
  static engine::SkinnedMeshRenderer& AddRenderer(engine::GameObject& parent, const std::string& name,
                                                  engine::Transform& skeleton, const std::vector<std::string>& bones,
                                                  const std::vector<std::string>& shapes = {},
                                                  const std::string& shader = "Avatar/Costume");
  // Puts a part on the avatar as the registry does.
  void Put(const std::shared_ptr<engine::Prefab>& part, const std::vector<std::string>& options = {});

  engine::GameObject& Child(const std::string& path) const;
  engine::SkinnedMeshRenderer& Renderer(const std::string& name) const;

  bench::SampleAssets& samples = bench::SampleAssets::Shared(false);  // built before the log is captured
  engine::Debug::Capture log;
  engine::Player player;
  engine::Scene commonScene{false};
  AvatarCommonAsset* common = nullptr;
  std::shared_ptr<BoneScaleVariant> boneScales;
  std::shared_ptr<ColorProxyBook> hairBook, skinBook;
  AvatarManager registry;
  Avatar* avatar = nullptr;
  std::vector<std::shared_ptr<engine::Prefab>> parts;  // kept alive for the test
};

}  // namespace avs::testing
