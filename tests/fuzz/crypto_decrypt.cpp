// Fuzz target: decryption of encrypted files (buffer, in place, streamed) and of downloaded
// protected bundles, under the default bundle password.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/AssetBundleCryptoDownloadFromWebOperation.h"
#include "assets/AssetCryptoUtility.h"
#include "engine/crypto/Crypto.h"
#include "engine/log/Debug.h"

// Runs one input through three decryption paths that share a single password, built once and kept
// for later inputs. The buffer result is the reference for the in-place one, and a broken rule
// traps so the fuzzer records it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string password = avs::AssetCryptoUtility::CipherPassword(avs::AssetCryptoUtility::BundlePasswordKey());
  engine::Debug::Capture quiet;
  std::vector<uint8_t> input(data, data + size);

  auto result = engine::Crypto::Decrypt(input, password);
  // Plaintext must be at least MinFileSize bytes shorter than the input.
  if (result.ok() && result->bytes.size() + engine::Crypto::MinFileSize > size) __builtin_trap();

  std::vector<uint8_t> inPlace = input;
  auto inPlaced = engine::Crypto::DecryptInPlace(inPlace, password);
  if (inPlaced.ok() != result.ok() || (inPlaced.ok() && inPlace != result->bytes)) __builtin_trap();

  // This comes last because it moves the input away.
  auto loaded = avs::AssetBundleCryptoDownloadFromWebOperation::LoadDownloaded("vrm_a_fuzz", std::move(input));
  if (loaded && !*loaded) __builtin_trap();
  return 0;
}
