#include "assets/AssetBundleCryptoDownloadFromWebOperation.h"

#include "assets/AssetCryptoUtility.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/log/Debug.h"

namespace avs {

AssetBundleCryptoDownloadFromWebOperation::Decrypted AssetBundleCryptoDownloadFromWebOperation::DecryptDownloaded(
    std::string_view bundleName, std::vector<uint8_t> downloaded) {
  Decrypted result;
  if (AssetCryptoUtility::ValidateBundleFile(downloaded)) {
    result.bytes = std::move(downloaded);
    return result;
  }
  std::string fault = AssetCryptoUtility::DecryptInPlace(downloaded, AssetCryptoUtility::BundlePasswordKey());
  if (fault.empty() && !AssetCryptoUtility::ValidateBundleFile(downloaded)) fault = std::to_string(downloaded.size());
  if (!fault.empty()) {
    // Bytes known not to be a bundle are not handed on to the loader.
    result.error = "Invalid bundle: " + std::string(bundleName) + ", " + fault;
    engine::Debug::LogError(result.error);
    return result;
  }
  result.bytes = std::move(downloaded);
  return result;
}

bool AssetBundleCryptoDownloadFromWebOperation::DecryptDownloaded(std::string_view bundleName,
                                                                  std::vector<uint8_t>& bytes, std::string& error) {
  Decrypted plain = DecryptDownloaded(bundleName, std::move(bytes));
  bytes = std::move(plain.bytes);
  error = std::move(plain.error);
  return error.empty();
}

AssetBundleCryptoDownloadFromWebOperation::Loaded AssetBundleCryptoDownloadFromWebOperation::LoadDownloaded(
    std::string_view bundleName, std::vector<uint8_t> downloaded) {
  Loaded result;
  Decrypted plain = DecryptDownloaded(bundleName, std::move(downloaded));
  if (!plain.ok()) {
    result.error = std::move(plain.error);
    return result;
  }
  result.bundle = engine::AssetBundle::Open(std::string(bundleName), std::move(plain.bytes), &result.error);
  if (!result.bundle && result.error.empty()) result.error = "bundle did not open: " + std::string(bundleName);
  return result;
}

}  // namespace avs
