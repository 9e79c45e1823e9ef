#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {
class AssetBundle;
}

namespace avs {

// The download operation of a protected bundle: the bundle is fetched afresh (never from the
// download cache) and its bytes are turned into a bundle in memory here. The web download itself is
// driven by the asset-bundle manager; this type holds what happens once the bytes have arrived.
class AssetBundleCryptoDownloadFromWebOperation {
 public:
  // The plain bundle container bytes.
  using Decrypted = engine::Result<std::vector<uint8_t>>;
  using Loaded = engine::Result<std::shared_ptr<const engine::AssetBundle>>;

  // The plain container of a downloaded protected bundle. Bytes that already are a plain container
  // (the server sent the bundle unencrypted) are returned as they are; otherwise they are decrypted
  // in place under the bundle password setting. When they do not decrypt, or the result is not a
  // container, it fails with "Invalid bundle: {name}, {decrypted length or reason}", which is also
  // logged.
  static Decrypted DecryptDownloaded(std::string_view bundleName, std::vector<uint8_t> downloaded);
  // Same, replacing `bytes` by the plain container (emptied on failure). Fits
  // AssetBundleManager::ProtectedBundles::decrypt.
  static engine::Result<void> DecryptDownloadedInPlace(std::string_view bundleName, std::vector<uint8_t>& bytes);
  // DecryptDownloaded with the key given and without the log line: safe on a worker thread (the
  // caller logs the error). Fits AssetBundleManager::ProtectedBundles::decryptor.
  static Decrypted DecryptWithKey(std::string_view bundleName, std::vector<uint8_t> downloaded, std::string_view key);
  // DecryptDownloaded, then the container opened in memory (failing with its error text when it does
  // not open).
  static Loaded LoadDownloaded(std::string_view bundleName, std::vector<uint8_t> downloaded);
};

}  // namespace avs
