#include "assets/AssetBundleCryptoDownloadFromWebOperation.h"

#include "assets/AssetCryptoUtility.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/log/Debug.h"

namespace avs {

AssetBundleCryptoDownloadFromWebOperation::Decrypted AssetBundleCryptoDownloadFromWebOperation::DecryptWithKey(
    std::string_view bundleName, std::vector<uint8_t> downloaded, std::string_view key) {
  Decrypted result;
  if (AssetCryptoUtility::ValidateBundleFile(downloaded)) {
    result.bytes = std::move(downloaded);
    return result;
  }
  std::string fault = AssetCryptoUtility::DecryptInPlace(downloaded, key);
  if (fault.empty() && !AssetCryptoUtility::ValidateBundleFile(downloaded)) fault = std::to_string(downloaded.size());
  if (!fault.empty()) {
    // Bytes known not to be a bundle are not handed on to the loader.
    result.error = "Invalid bundle: " + std::string(bundleName) + ", " + fault;
    return result;
  }
  result.bytes = std::move(downloaded);
  return result;
}

AssetBundleCryptoDownloadFromWebOperation::Decrypted AssetBundleCryptoDownloadFromWebOperation::DecryptDownloaded(
    std::string_view bundleName, std::vector<uint8_t> downloaded) {
  Decrypted result = DecryptWithKey(bundleName, std::move(downloaded), AssetCryptoUtility::BundlePasswordKey());
  if (!result.ok()) engine::Debug::LogError(result.error);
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
