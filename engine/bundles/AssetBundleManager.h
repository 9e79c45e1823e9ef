#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

class Asset;
class AssetBundle;
class WebClient;

// The engine's asset-bundle manager: keeps the catalogue's manifest, resolves dependencies,
// downloads bundles through the web client (polled by the frame loop), keeps a download cache on
// disk, and turns bundle entries into assets (".prefab" entries into model templates, JSON entries
// into data assets; references between them resolve within the bundle and its dependencies).
//
// Threading: the engine thread only. Operations complete from inside the web client's Poll (or
// from Clear), never from inside the call that starts them. Cache reads and writes, the checks of
// downloaded bytes, their decryption, the opening of bundle containers and the parsing of their
// entries run as the web client's tasks on worker threads; what they find is handled back on the
// engine thread, where the assets are built.
class AssetBundleManager {
 public:
  enum class LogMode { JustErrors, All };

  // One asynchronous step. Exactly one of: `asset` set (a load), or `error` non-empty; `done`
  // becomes true once, and `onDone` (when set) runs then.
  struct Operation {
    bool done = false;
    std::string error;
    std::shared_ptr<Asset> asset;
    std::function<void(Operation&)> onDone;
  };
  using OperationPtr = std::shared_ptr<Operation>;

  // Protected bundles are fetched afresh (never cached) and decrypted: the decryption turns the
  // bytes into the plain container bytes in place, or fails. `decryptor`, when set, is asked on the
  // engine thread for the decryption of one bundle, which then runs on a worker thread with what it
  // captured (it must not log or touch engine state: its failure's message is logged as it stands,
  // then the load fails with it). Otherwise `decrypt` runs on the engine thread.
  struct ProtectedBundles {
    using Decryptor = std::function<Result<void>(std::vector<uint8_t>& bytes)>;
    std::function<bool(std::string_view bundleName)> isProtected;
    std::function<Result<void>(std::string_view bundleName, std::vector<uint8_t>& bytes)> decrypt;
    std::function<Decryptor(std::string_view bundleName)> decryptor;
  };

  explicit AssetBundleManager(WebClient& web);
  ~AssetBundleManager();
  AssetBundleManager(const AssetBundleManager&) = delete;
  AssetBundleManager& operator=(const AssetBundleManager&) = delete;

  void SetLogMode(LogMode mode);
  LogMode logMode() const;
  void SetProtectedBundles(ProtectedBundles handler);

  // The catalogue's platform folder URL. "odr://", "res://" and any scheme outside http, https and
  // file are refused. A "/" is appended when missing.
  Result<void> SetBaseDownloadingURL(const std::string& url);
  const std::string& baseDownloadingURL() const;

  // Downloads the manifest bundle (named after the platform folder), always afresh.
  OperationPtr Initialize();
  bool hasManifest() const;

  // Loads the entry `assetName` of `bundleName` (dependencies first). A name that is not a safe
  // bundle name, a bundle the manifest does not list, a download or decoding failure, and a missing
  // entry all end the operation with an error text. A template asked for with `wantTemplate` that is
  // not one is an error too. The same entry loaded twice gives the same asset.
  OperationPtr LoadAsset(const std::string& bundleName, const std::string& assetName, bool wantTemplate);

  // Starts reading `bundleName` and its dependencies (from the disk cache or the network, then
  // opened and parsed on the workers) without loading an entry, so that a LoadAsset that follows
  // finds them open or on their way; before the manifest is known, the name waits for it. It
  // completes and reports nothing: a name that is not safe or not listed is left to the LoadAsset,
  // and a bundle whose read fails is read again by the first load that needs it.
  void Prefetch(const std::string& bundleName);

  // Drops one loaded bundle (and the assets decoded from it).
  void Unload(const std::string& bundleName);
  // Forgets the manifest and every loaded bundle, download and operation; every pending operation
  // ends with an error. Writes the trace lines "Clear all working cache.", "Unload all assets
  // forcedly." and "Destroy handler.".
  void Clear();

  // Removes cached bundles not used for `expirationSeconds`; a negative value empties the cache.
  void PruneCache(int64_t expirationSeconds);
  // The download cache folder (Settings::Current().ResolvedCacheFolder() unless set).
  void SetCacheFolder(std::string folder);
  const std::string& cacheFolder() const;

  // The engine thread's share of one Poll for building assets (0.5 ms unless set). A build starts
  // while less than this has been spent in the Poll; a load whose build leaves it spent answers from
  // the next Poll, which builds nothing more, so that the answer's own work (instantiating a model)
  // has that frame. Answers keep the order in which the loads became ready. Entries already built
  // cost next to nothing: a load whose bundles are all in memory answers from the next Poll.
  void SetBuildShare(std::chrono::microseconds share);

  // Downloads or operations still running.
  bool busy() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
