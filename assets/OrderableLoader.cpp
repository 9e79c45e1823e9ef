/*
 * Starts the load at once and holds back only its outcome until the ticket's turn.
 */
#include "assets/OrderableLoader.h"

#include "assets/OrderableLoaderManager.h"

namespace avs {

void OrderableLoader::Load(const std::string& assetPath, const std::string& name, AssetKind kind, OnAsset onComplete,
                           OnError onError) {
  // The callbacks capture the scene pointer and the ticket instead of `this`, so they do not
  // depend on this wrapper still existing; the scene must.
  engine::Scene* scene = &scene_;
  const int no = no_;
  loader_.Load(
      assetPath, name, kind,
      [scene, no, onComplete = std::move(onComplete)](std::shared_ptr<engine::Asset> asset) {
        OrderableLoaderManager::Instance().Execute(*scene, no, [onComplete, asset] { onComplete(asset); });
      },
      [scene, no, onError = std::move(onError)](const std::string& error) {
        // A failure uses up the ticket too, so later ones can proceed.
        OrderableLoaderManager::Instance().Execute(*scene, no, [onError, error] { onError(error); });
      });
}

}  // namespace avs
