/*
 * Runs bundle initialisation and asset loads as routines on the owner's scene, on top of the
 * asset-bundle manager. Initialize must succeed before loads proceed: it sets the base URL,
 * fetches the manifest and loads the common prefab, and Load calls made earlier wait for
 * isInitialized. UnloadAll wakes those waiting loads and makes them fail. A generation number
 * keeps an older initialisation from finishing after a newer one has started.
 */
#include "assets/AssetBundleLoader.h"

#include <algorithm>
#include <utility>

#include "assets/AssetBundleCryptoDownloadFromWebOperation.h"
#include "assets/AssetCryptoUtility.h"
#include "assets/AvatarCommonAsset.h"
#include "engine/bundles/AssetBundleManager.h"
#include "engine/content/Prefab.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/text/Text.h"

namespace avs {

namespace {

// Builds the hooks through which the manager recognises and decrypts protected bundles. There are
// two decrypting routes: `decrypt` reads the key setting when it runs, while `decryptor` returns a
// closure that already holds its key.
engine::AssetBundleManager::ProtectedBundles CryptoRoute() {
  engine::AssetBundleManager::ProtectedBundles route;
  route.isProtected = [](std::string_view name) { return AssetCryptoUtility::ShouldBeEncrypted(name); };
  route.decrypt = AssetBundleCryptoDownloadFromWebOperation::DecryptDownloadedInPlace;
  // The key is read here, on the engine thread; the decryption itself runs on a worker.
  route.decryptor = [](std::string_view name) -> engine::AssetBundleManager::ProtectedBundles::Decryptor {
    // Name and key are copied into the closure, so it depends neither on the caller's string_view
    // nor on the settings when it runs later.
    return [name = std::string(name),
            key = AssetCryptoUtility::BundlePasswordKey()](std::vector<uint8_t>& bytes) -> engine::Result<void> {
      auto result = AssetBundleCryptoDownloadFromWebOperation::DecryptWithKey(name, std::move(bytes), key);
      if (!result) {
        // Leaves a defined empty buffer after the move above, matching what
        // DecryptDownloadedInPlace does on failure.
        bytes.clear();
        return engine::Fail(result.error());
      }
      bytes = std::move(*result);
      return {};
    };
  };
  return route;
}

// The operation pointer is captured by value, so the condition does not refer to the routine's
// local variable.
auto Finished(const engine::AssetBundleManager::OperationPtr& op) {
  return [op] { return op->done; };
}

}  // namespace

AssetBundleLoader::AssetBundleLoader(engine::Component& owner, engine::AssetBundleManager& manager)
    : owner_(owner), manager_(manager) {
  manager_.SetProtectedBundles(CryptoRoute());
}

void AssetBundleLoader::Initialize(AssetLoaderInitializer init) {
  // The number is raised at the call itself, so an initialisation still suspended sees the
  // mismatch when it resumes.
  owner_.scene().StartRoutine(owner_, InitializeRoutine(std::move(init), ++generation_));
}

engine::Routine AssetBundleLoader::InitializeRoutine(AssetLoaderInitializer init, uint64_t generation) {
  if (init.onStart) init.onStart();
  unloaded_ = false;
  initializing_ = true;
  prefetchAfterInit_.clear();
  manager_.PruneCache(kCachePruneSeconds);
  // A repeated initialisation starts from an emptied manager and drops the old common prefab;
  // loads asked for from here on wait again.
  if (isInitialized) {
    manager_.Clear();
    isInitialized = false;
    common_.reset();
  }
  // Resets the shared state before reporting, so onError already sees a loader that is not ready.
  // Only the current generation may call this.
  auto fail = [this, &init](const std::string& error) {
    manager_.Clear();
    isInitialized = false;
    initializing_ = false;
    prefetchAfterInit_.clear();
    if (init.onError) init.onError(error);
  };
  if (auto set = manager_.SetBaseDownloadingURL(init.url); !set) {
    fail(set.error());
    co_return;
  }
  auto manifest = manager_.Initialize();
  co_await engine::WaitUntil(Finished(manifest));
  // A superseded run reports its error directly instead of through `fail`, which would clear the
  // manager and flags the newer run is using.
  if (generation != generation_) {
    if (init.onError) init.onError("superseded by a later InitAssetBundle");
    co_return;
  }
  if (!manifest->error.empty()) {
    engine::Debug::LogError("AssetBundleLoader: " + manifest->error);
    fail(manifest->error);
    co_return;
  }
  auto load = manager_.LoadAsset(engine::text::ToLower(init.commonBundle), engine::text::ToLower(init.commonAsset), true);
  co_await engine::WaitUntil(Finished(load));
  if (generation != generation_) {
    if (init.onError) init.onError("superseded by a later InitAssetBundle");
    co_return;
  }
  // A missing asset, one that is not a prefab and a prefab without the component all end up as a
  // null `common`.
  auto prefab = std::dynamic_pointer_cast<engine::Prefab>(load->asset);
  AvatarCommonAsset* common = prefab ? prefab->GetComponent<AvatarCommonAsset>() : nullptr;
  if (!common) {
    if (!load->error.empty()) engine::Debug::LogError("AssetBundleLoader: " + load->error);
    else engine::Debug::LogError("AssetBundleLoader: " + init.commonAsset + " has no AvatarCommonAsset");
    // The caller gets the bundle and asset names, by default "common;AvatarCommonAsset.prefab";
    // the detailed reason goes to the log only.
    fail(init.commonBundle + ";" + init.commonAsset);
    co_return;
  }
  // Holds on to the prefab from which the raw `common` pointer was obtained.
  common_ = prefab;
  // Runs before isInitialized is set, so IsReady is still false inside the callback; a Load made
  // there waits and a Prefetch is queued.
  if (init.onComplete) init.onComplete(*common);
  isInitialized = true;
  initializing_ = false;
}

void AssetBundleLoader::Load(const std::string& assetPath, const std::string& name, AssetKind kind, OnAsset onComplete,
                             OnError onError) {
  owner_.scene().StartRoutine(owner_, LoadRoutine(assetPath, name, kind, std::move(onComplete), std::move(onError)));
}

// The strings are taken by value because the routine outlives the Load call, whose reference
// parameters would dangle after a suspension.
engine::Routine AssetBundleLoader::LoadRoutine(std::string assetPath, std::string name, AssetKind kind,
                                               OnAsset onComplete, OnError onError) {
  const std::string failure = assetPath + ";" + name;
  if (unloaded_) {  // the bundles are gone until the next Initialize: fail rather than wait for ever
    // Waits a frame so that this failure does not reach the caller at once.
    co_await engine::NextFrame();
    onError(failure);
    co_return;
  }
  if (!isInitialized) co_await engine::WaitUntil([this] { return isInitialized || unloaded_; });
  // The wait also ends when UnloadAll is called, so the reason for waking has to be checked.
  if (unloaded_) {
    onError(failure);
    co_return;
  }
  auto op = manager_.LoadAsset(engine::text::ToLower(assetPath), engine::text::ToLower(name), kind == AssetKind::Template);
  PrefetchWaiting();  // what was asked for while the loader initialised, after the loads that waited
  co_await engine::WaitUntil(Finished(op));
  if (op->asset) {
    onComplete(op->asset);
    co_return;
  }
  engine::Debug::LogError("AssetBundleLoader: " + op->error);
  onError(failure);
}

// Before a successful initialisation the name is only queued, and the queue is drained by the next
// Load or Prefetch that gets past the ready check. With no initialisation running, the request is
// dropped.
void AssetBundleLoader::Prefetch(const std::string& assetPath) {
  if (unloaded_) return;
  if (isInitialized) {
    PrefetchWaiting();
    manager_.Prefetch(engine::text::ToLower(assetPath));
  } else if (initializing_) {
    prefetchAfterInit_.push_back(engine::text::ToLower(assetPath));
  }
}

void AssetBundleLoader::PrefetchWaiting() {
  // The exchange empties the member before the loop starts, so each queued name is handed over
  // once.
  for (const std::string& name : std::exchange(prefetchAfterInit_, {})) manager_.Prefetch(name);
}

void AssetBundleLoader::Unload(const std::string& assetPath) { manager_.Unload(engine::text::ToLower(assetPath)); }

void AssetBundleLoader::UnloadAll() {
  manager_.Clear();
  unloaded_ = true;
}

void AssetBundleLoader::ClearCache(int expiration) { manager_.PruneCache(expiration); }

void AssetBundleLoader::ReloadShader(engine::GameObject& go, const FindShader& find) {
  for (engine::Renderer* renderer : go.GetComponentsInChildren<engine::Renderer>(true)) {
    std::vector<std::shared_ptr<engine::Material>> materials = renderer->sharedMaterials;
    for (auto& material : materials) {
      if (!material) continue;
      // A material without a shader is looked up as "Standard"; when the lookup yields nothing,
      // the material stays unchanged.
      auto found = find(material->shader() ? material->shader()->name : std::string("Standard"));
      if (!found) continue;
      // The higher queue wins, so a material at 3000 stays at 3000 when the found shader has 2000.
      material->setRenderQueue(std::max(material->renderQueue(), found->renderQueue));
      material->setShader(found);
    }
    renderer->sharedMaterials = std::move(materials);
  }
}

}  // namespace avs
