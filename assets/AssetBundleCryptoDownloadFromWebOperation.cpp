/*
 * Turns the downloaded bytes of a protected bundle into a plain container and, on request, into an
 * open bundle. The work sits in DecryptWithKey, which takes the key as an argument and does not
 * log. DecryptDownloaded supplies the configured key and logs a failure, and the in-place and
 * loading variants build on it. The byte buffer is moved from step to step.
 */
#include "assets/AssetBundleCryptoDownloadFromWebOperation.h"

#include "assets/AssetCryptoUtility.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/log/Debug.h"

namespace avs {

AssetBundleCryptoDownloadFromWebOperation::Decrypted AssetBundleCryptoDownloadFromWebOperation::DecryptWithKey(
    std::string_view bundleName, std::vector<uint8_t> downloaded, std::string_view key) {
  if (AssetCryptoUtility::ValidateBundleFile(downloaded)) return downloaded;
  std::string fault;
  // Decryption that succeeds does not yet show that the payload is a bundle, so the signature is
  // tested again. When that test fails, the fault is the decrypted length, e.g. "Invalid bundle:
  // x, 4096".
  if (auto decrypted = AssetCryptoUtility::DecryptInPlace(downloaded, key); !decrypted)
    fault = decrypted.error();
  else if (!AssetCryptoUtility::ValidateBundleFile(downloaded))
    fault = std::to_string(downloaded.size());
  // Bytes known not to be a bundle are not handed on to the loader.
  if (!fault.empty()) return engine::Fail("Invalid bundle: " + std::string(bundleName) + ", " + fault);
  return downloaded;
}

AssetBundleCryptoDownloadFromWebOperation::Decrypted AssetBundleCryptoDownloadFromWebOperation::DecryptDownloaded(
    std::string_view bundleName, std::vector<uint8_t> downloaded) {
  Decrypted result = DecryptWithKey(bundleName, std::move(downloaded), AssetCryptoUtility::BundlePasswordKey());
  if (!result) engine::Debug::LogError(result.error());
  return result;
}

engine::Result<void> AssetBundleCryptoDownloadFromWebOperation::DecryptDownloadedInPlace(std::string_view bundleName,
                                                                                         std::vector<uint8_t>& bytes) {
  Decrypted plain = DecryptDownloaded(bundleName, std::move(bytes));
  if (!plain) {
    // The buffer was moved from above, so its content is unspecified until it is cleared.
    bytes.clear();
    return engine::Fail(plain.error());
  }
  bytes = std::move(*plain);
  return {};
}

AssetBundleCryptoDownloadFromWebOperation::Loaded AssetBundleCryptoDownloadFromWebOperation::LoadDownloaded(
    std::string_view bundleName, std::vector<uint8_t> downloaded) {
  Decrypted plain = DecryptDownloaded(bundleName, std::move(downloaded));
  if (!plain) return engine::Fail(plain.error());
  auto bundle = engine::AssetBundle::Open(std::string(bundleName), std::move(*plain));
  if (!bundle)
    return engine::Fail(bundle.error().empty() ? "bundle did not open: " + std::string(bundleName) : bundle.error());
  return bundle;
}

}  // namespace avs
