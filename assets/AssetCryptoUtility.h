#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/crypto/Crypto.h"

namespace avs {

// Protected bundles and the files of the bundle cipher. `pwKey` is a configured password text (the
// bundle password setting unless said otherwise) from which the cipher password is derived; neither
// is ever logged.
class AssetCryptoUtility {
 public:
  // Bundles whose name contains this are stored encrypted on the catalogue server.
  static constexpr std::string_view ProtectedMarker = "vrm_a_";

  static bool ShouldBeEncrypted(std::string_view bundle);
  // True when `buffer` begins with the bundle container's 8-byte signature (false when shorter).
  static bool ValidateBundleFile(std::span<const uint8_t> buffer);

  // The cipher password for `pwKey` (Crypto::GeneratePassword), remembered for the last text asked.
  static std::string CipherPassword(std::string_view pwKey);
  // The configured bundle password text (engine::Settings::Current().bundlePassword).
  static const std::string& BundlePasswordKey();

  // Buffers: the encrypted file of `plain`, and the payload of an encrypted file.
  static engine::Result<engine::Crypto::Output> Encrypt(std::span<const uint8_t> plain, std::string_view pwKey);
  static engine::Result<engine::Crypto::Output> Decrypt(std::span<const uint8_t> encrypted, std::string_view pwKey);
  // Replaces `buffer` by its payload; fails with the reason when it does not decrypt.
  static engine::Result<void> DecryptInPlace(std::vector<uint8_t>& buffer, std::string_view pwKey);

  // Files. The destination is written through a temporary file next to it and renamed into place, so
  // it is either complete or untouched. Decrypting holds only the encrypted file in memory.
  static engine::Result<void> EncryptFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                                          std::string_view pwKey);
  static engine::Result<void> DecryptFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                                          std::string_view pwKey);

  // Encrypts a built bundle file in place of the plain one: the encrypted bytes are written to a
  // temporary next to `destFileName` and renamed onto it (which may be the source's own path), then
  // the plain source is deleted. A failed write or rename leaves the source as it was.
  static engine::Result<void> Move(const std::filesystem::path& sourceFileName,
                                   const std::filesystem::path& destFileName, std::string_view pwKey);
};

}  // namespace avs
