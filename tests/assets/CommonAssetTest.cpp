/*
 * Checks how shaders and shared data reach an avatar: the lookup of a shader by name, the
 * rebinding of materials to the scene's shaders, and the cache that collects variants as they
 * arrive. Everything is built in memory, and no bundle is loaded; the web client and bundle
 * manager exist because the loader's constructor asks for a manager. Shaders are compared by
 * pointer, since two different ones may share a name.
 */
#include <gtest/gtest.h>

#include "assets/AssetBundleLoader.h"
#include "assets/AvatarCommonAsset.h"
#include "assets/AvatarLazyAsset.h"
#include "engine/bundles/AssetBundleManager.h"
#include "engine/content/DataAsset.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/net/WebClient.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderRegistry.h"

using namespace avs;

namespace {

// Sets nothing but the type name, which is what tells a right variant from a wrong one in the
// cache test.
std::shared_ptr<engine::DataAsset> Data(const char* type) {
  auto d = std::make_shared<engine::DataAsset>();
  d->typeName = type;
  return d;
}

}  // namespace

TEST(AvatarCommonAsset, FindShaderPrefersItsOwnThenTheEngineThenStandard) {
  engine::Debug::Capture log;
  engine::Scene scene(false);
  AvatarCommonAsset& common = scene.CreateGameObject("common").AddComponent<AvatarCommonAsset>();
  auto own = std::make_shared<engine::Shader>("Avatar/Skin", engine::ShaderProgram::Standard, 2100);
  own->name = "Avatar/Skin";
  // The empty first slot must be skipped, not read, for the search to reach the second.
  common.shaders = {nullptr, own};
  EXPECT_EQ(common.FindShader("Avatar/Skin"), own);                                // present in both: its own
  EXPECT_EQ(common.FindShader("VRM/MToon"), engine::ShaderRegistry::Find("VRM/MToon"));
  EXPECT_EQ(common.FindShader("No/Such"), engine::ShaderRegistry::Standard());    // never null
  // The fallback hides a missing shader from the caller, so the log is where the unknown name
  // shows up.
  EXPECT_TRUE(log.Contains("Shader not found: No/Such"));
}

TEST(AssetBundleLoader, ReloadShaderRebindsByNameAndNeverLowersTheQueue) {
  engine::Scene scene;
  engine::GameObject& root = scene.CreateGameObject("avatar");
  engine::GameObject& child = scene.CreateGameObject("hidden", &root.transform());
  child.SetActive(false);  // inactive renderers are rebound too
  auto bundled = std::make_shared<engine::Shader>("Avatar/Hair", engine::ShaderProgram::Standard, 2000);
  bundled->name = "Avatar/Hair";
  auto high = std::make_shared<engine::Material>(bundled);
  // Above the 2450 of the scene's shader, so rebinding must leave it alone.
  high->setRenderQueue(3100);
  auto plain = std::make_shared<engine::Material>(bundled);
  // The null slot in the middle must be stepped over, and the material after it still rebound.
  child.AddComponent<engine::MeshRenderer>().sharedMaterials = {high, nullptr, plain};
  // Same name as the bundled shader but another object with another queue, so the checks can tell
  // which one a material holds.
  auto sceneShader = std::make_shared<engine::Shader>("Avatar/Hair", engine::ShaderProgram::Standard, 2450);
  sceneShader->name = "Avatar/Hair";

  engine::WebClient web;
  engine::AssetBundleManager manager(web);
  AssetBundleLoader loader(root.transform(), manager);
  loader.ReloadShader(root, [&](const std::string& name) { return name == "Avatar/Hair" ? sceneShader : nullptr; });
  EXPECT_EQ(high->shader(), sceneShader);
  EXPECT_EQ(high->renderQueue(), 3100);
  EXPECT_EQ(plain->shader(), sceneShader);
  // The queue ends as the higher of the two values: this material rises from the bundled shader's
  // 2000 to 2450, while the other keeps 3100.
  EXPECT_EQ(plain->renderQueue(), 2450);
}

// A slot becomes visible only once both variants have arrived, in either order: the persona
// variant alone leaves both flags false. Updates are still published one by one, so two arrivals
// give two notifications.
TEST(AvatarLazyAsset, TheCacheFillsSlotBySlotAndPublishesWhole) {
  struct Case {
    std::vector<std::pair<AvatarLazyAsset::ComponentType, const char*>> arrivals;
    bool play, persona;
  } cases[] = {
      {{{AvatarLazyAsset::ComponentType::AvatarPlayVariant, "AvatarPlayVariant"},
        {AvatarLazyAsset::ComponentType::AvatarPersonaVariant, "AvatarPersonaVariant"}}, true, true},
      {{{AvatarLazyAsset::ComponentType::AvatarPersonaVariant, "AvatarPersonaVariant"},
        {AvatarLazyAsset::ComponentType::AvatarPlayVariant, "AvatarPlayVariant"}}, true, true},
      {{{AvatarLazyAsset::ComponentType::AvatarPersonaVariant, "AvatarPersonaVariant"}}, false, false},
      {{{AvatarLazyAsset::ComponentType::AvatarPlayVariant, "PhotoBoothVariant"}}, false, false},  // wrong kind: absent
  };
  for (const auto& c : cases) {
    // A new cache per case, so slots filled by one case cannot complete the next.
    AvatarLazyAsset lazy;
    int published = 0;
    engine::Subscription s = lazy.OnUpdate().Subscribe([&](const AvatarLazyAsset::Cache&) { ++published; });
    for (const auto& [type, name] : c.arrivals) lazy.Update(Data(name), type);
    // An arrival that completes nothing is published too: the case with the wrong kind expects one
    // notification and no play cache.
    EXPECT_EQ(published, static_cast<int>(c.arrivals.size()));
    EXPECT_EQ(lazy.current().avatar().hasPlayCache(), c.play);
    EXPECT_EQ(lazy.current().avatar().hasPersonaCache(), c.persona);
    lazy.Clear();
    EXPECT_FALSE(lazy.current().avatar().hasPlayCache());
    EXPECT_EQ(published, static_cast<int>(c.arrivals.size()));  // clearing publishes nothing
  }
}
