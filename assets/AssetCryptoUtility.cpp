/*
 * Decides which bundles are protected, recognises plain containers, and encrypts or decrypts
 * buffers and files. The encrypting and decrypting entry points first turn the configured key text
 * into a cipher password through CipherPassword, which caches the last result under a lock. The
 * file operations read the whole source first, then stream the output through Fill into an
 * AtomicFile, so the destination is replaced only after everything has been produced.
 */
#include "assets/AssetCryptoUtility.h"

#include <fstream>
#include <mutex>

#include <openssl/crypto.h>

#include "engine/bundles/BundleFormat.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/ReadFile.h"
#include "engine/core/Result.h"
#include "engine/core/Settings.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

// Adds the class prefix to an error. Errors that already passed through here are forwarded with
// engine::Fail, so the prefix is not doubled.
engine::Failure Fail(const std::string& text) { return engine::Fail("AssetCryptoUtility: " + text); }

engine::Result<std::vector<uint8_t>> ReadFile(const fs::path& path) {
  auto bytes = engine::ReadFile(path);
  if (!bytes) return Fail(bytes.error());
  return bytes;
}

// Produces the content for `file` through `produce` (which feeds a sink) and commits it. Fails when
// the temporary cannot be made or anything fails; nothing is left behind then.
template <class P>
engine::Result<void> Fill(engine::AtomicFile& file, P produce) {
  if (auto opened = file.Open(); !opened) return Fail(opened.error());
  // Each produced piece goes to the temporary file. An error part way through returns before
  // Commit, so pieces already written never reach the destination.
  if (auto produced = produce([&](std::span<const uint8_t> piece) { return file.Append(piece); }); !produced)
    return Fail(produced.error());
  if (auto committed = file.Commit(); !committed) return Fail(committed.error());
  return {};
}

}  // namespace

bool AssetCryptoUtility::ShouldBeEncrypted(std::string_view bundle) {
  // The marker may stand anywhere in the name and its case matters: "x_vrm_a_1" matches, "VRM_A_1"
  // does not.
  return bundle.find(ProtectedMarker) != std::string_view::npos;
}

bool AssetCryptoUtility::ValidateBundleFile(std::span<const uint8_t> buffer) {
  return engine::BundleFormat::HasSignature(buffer);
}

std::string AssetCryptoUtility::CipherPassword(std::string_view pwKey) {
  // The derivation costs two PBKDF2 runs; downloads ask for the same key again and again.
  static std::mutex mutex;
  static std::string lastKey;
  static std::string lastPassword;
  // Held during the derivation as well, so threads asking for the same new key derive it once and
  // the others reuse the result.
  std::lock_guard<std::mutex> lock(mutex);
  // The emptiness test covers the first call, when an empty pwKey would otherwise equal the
  // initial lastKey.
  if (lastPassword.empty() || lastKey != pwKey) {
    // Wiped before the assignments below, since replacing a string may leave the old characters in
    // memory.
    OPENSSL_cleanse(lastPassword.data(), lastPassword.size());
    OPENSSL_cleanse(lastKey.data(), lastKey.size());
    lastKey = std::string(pwKey);
    lastPassword = engine::Crypto::GeneratePassword(pwKey);
  }
  // Returned as a copy, because another thread may replace the cached password once the lock is
  // released.
  return lastPassword;
}

const std::string& AssetCryptoUtility::BundlePasswordKey() { return engine::Settings::Current().bundlePassword; }

engine::Result<engine::Crypto::Output> AssetCryptoUtility::Encrypt(std::span<const uint8_t> plain,
                                                                   std::string_view pwKey) {
  return engine::Crypto::Encrypt(plain, CipherPassword(pwKey));
}

engine::Result<engine::Crypto::Output> AssetCryptoUtility::Decrypt(std::span<const uint8_t> encrypted,
                                                                   std::string_view pwKey) {
  return engine::Crypto::Decrypt(encrypted, CipherPassword(pwKey));
}

engine::Result<void> AssetCryptoUtility::DecryptInPlace(std::vector<uint8_t>& buffer, std::string_view pwKey) {
  return engine::Crypto::DecryptInPlace(buffer, CipherPassword(pwKey));
}

engine::Result<void> AssetCryptoUtility::EncryptFile(const fs::path& source, const fs::path& destination,
                                                     std::string_view pwKey) {
  // The source is in memory before the destination is touched, so both paths may name the same
  // file.
  auto plain = ReadFile(source);
  if (!plain) return engine::Fail(plain.error());
  std::string password = CipherPassword(pwKey);
  auto produce = [&](const engine::Crypto::Sink& sink) { return engine::Crypto::EncryptTo(*plain, password, sink); };
  engine::AtomicFile file(destination);
  return Fill(file, produce);
}

engine::Result<void> AssetCryptoUtility::DecryptFile(const fs::path& source, const fs::path& destination,
                                                     std::string_view pwKey) {
  auto encrypted = ReadFile(source);
  if (!encrypted) return engine::Fail(encrypted.error());
  std::string password = CipherPassword(pwKey);
  auto produce = [&](const engine::Crypto::Sink& sink) -> engine::Result<void> {
    // The source path is added to the cipher's error here; Fill then puts the class prefix in
    // front.
    if (auto decrypted = engine::Crypto::DecryptTo(*encrypted, password, sink); !decrypted)
      return engine::Fail(source.string() + ": " + decrypted.error());
    return {};
  };
  engine::AtomicFile file(destination);
  return Fill(file, produce);
}

engine::Result<void> AssetCryptoUtility::Move(const fs::path& sourceFileName, const fs::path& destFileName,
                                              std::string_view pwKey) {
  auto plain = ReadFile(sourceFileName);
  if (!plain) return engine::Fail(plain.error());
  std::string password = CipherPassword(pwKey);
  auto produce = [&](const engine::Crypto::Sink& sink) { return engine::Crypto::EncryptTo(*plain, password, sink); };
  // The encrypted file replaces the destination before the plain source goes, so a failed write or
  // rename never loses both; moving a file onto itself just replaces it.
  std::error_code ec;
  // Must be settled before the file is replaced. A destination that does not exist yet gives
  // false, and the error code is deliberately not examined.
  bool inPlace = fs::equivalent(sourceFileName, destFileName, ec);
  engine::AtomicFile file(destFileName);
  if (auto filled = Fill(file, produce); !filled) return filled;
  // Source and destination are the same file, so the removal below would delete the encrypted
  // result.
  if (inPlace) return {};
  // A source that has already gone is not an error. If deletion fails, the encrypted destination
  // is nevertheless in place and the plain source remains.
  fs::remove(sourceFileName, ec);
  if (ec) return Fail("cannot delete " + sourceFileName.string());
  return {};
}

}  // namespace avs
