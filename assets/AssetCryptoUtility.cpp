#include "assets/AssetCryptoUtility.h"

#include <fstream>
#include <mutex>

#include <openssl/crypto.h>

#include "engine/bundles/BundleFormat.h"
#include "engine/core/Settings.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

bool Fail(std::string* error, std::string text) {
  if (error) *error = "AssetCryptoUtility: " + std::move(text);
  return false;
}

bool ReadFile(const fs::path& path, std::vector<uint8_t>& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (!in || ec) return Fail(error, "cannot read " + path.string());
  out.resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size)))
    return Fail(error, "cannot read " + path.string());
  return true;
}

fs::path TemporaryFor(const fs::path& destination) {
  fs::path temp = destination;
  temp += ".tmp";
  return temp;
}

// Writes the temporary for `destination` through `produce` (which feeds a sink); the temporary is
// removed again when anything fails.
template <class Produce>
bool WriteTemporary(const fs::path& destination, Produce produce, std::string* error) {
  fs::path temp = TemporaryFor(destination);
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  if (!out) return Fail(error, "cannot write " + temp.string());
  std::string fault = produce([&](std::span<const uint8_t> piece) {
    out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    return bool(out);
  });
  out.close();
  if (fault.empty() && !out) fault = "cannot write " + temp.string();
  if (!fault.empty()) {
    std::error_code ec;
    fs::remove(temp, ec);
    return Fail(error, fault);
  }
  return true;
}

bool RenameTemporary(const fs::path& destination, std::string* error) {
  std::error_code ec;
  fs::rename(TemporaryFor(destination), destination, ec);
  if (ec) return Fail(error, "cannot rename " + TemporaryFor(destination).string() + " to " + destination.string());
  return true;
}

}  // namespace

bool AssetCryptoUtility::ShouldBeEncrypted(std::string_view bundle) {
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
  std::lock_guard<std::mutex> lock(mutex);
  if (lastPassword.empty() || lastKey != pwKey) {
    OPENSSL_cleanse(lastPassword.data(), lastPassword.size());
    OPENSSL_cleanse(lastKey.data(), lastKey.size());
    lastKey = std::string(pwKey);
    lastPassword = engine::Crypto::GeneratePassword(pwKey);
  }
  return lastPassword;
}

const std::string& AssetCryptoUtility::BundlePasswordKey() { return engine::Settings::Current().bundlePassword; }

engine::Crypto::Result AssetCryptoUtility::Encrypt(std::span<const uint8_t> plain, std::string_view pwKey) {
  return engine::Crypto::Encrypt(plain, CipherPassword(pwKey));
}

engine::Crypto::Result AssetCryptoUtility::Decrypt(std::span<const uint8_t> encrypted, std::string_view pwKey) {
  return engine::Crypto::Decrypt(encrypted, CipherPassword(pwKey));
}

std::string AssetCryptoUtility::DecryptInPlace(std::vector<uint8_t>& buffer, std::string_view pwKey) {
  return engine::Crypto::DecryptInPlace(buffer, CipherPassword(pwKey));
}

bool AssetCryptoUtility::EncryptFile(const fs::path& source, const fs::path& destination, std::string_view pwKey,
                                     std::string* error) {
  std::vector<uint8_t> plain;
  if (!ReadFile(source, plain, error)) return false;
  std::string password = CipherPassword(pwKey);
  auto produce = [&](const engine::Crypto::Sink& sink) { return engine::Crypto::EncryptTo(plain, password, sink); };
  return WriteTemporary(destination, produce, error) && RenameTemporary(destination, error);
}

bool AssetCryptoUtility::DecryptFile(const fs::path& source, const fs::path& destination, std::string_view pwKey,
                                     std::string* error) {
  std::vector<uint8_t> encrypted;
  if (!ReadFile(source, encrypted, error)) return false;
  std::string password = CipherPassword(pwKey);
  auto produce = [&](const engine::Crypto::Sink& sink) {
    std::string fault = engine::Crypto::DecryptTo(encrypted, password, sink);
    return fault.empty() ? fault : source.string() + ": " + fault;
  };
  return WriteTemporary(destination, produce, error) && RenameTemporary(destination, error);
}

bool AssetCryptoUtility::Move(const fs::path& sourceFileName, const fs::path& destFileName, std::string_view pwKey,
                              std::string* error) {
  std::error_code ec;
  if (fs::is_directory(destFileName, ec)) return Fail(error, "cannot write " + destFileName.string() + ": a folder");
  std::vector<uint8_t> plain;
  if (!ReadFile(sourceFileName, plain, error)) return false;
  std::string password = CipherPassword(pwKey);
  auto produce = [&](const engine::Crypto::Sink& sink) { return engine::Crypto::EncryptTo(plain, password, sink); };
  if (!WriteTemporary(destFileName, produce, error)) return false;
  fs::remove(sourceFileName, ec);
  if (ec) {
    fs::remove(TemporaryFor(destFileName), ec);
    return Fail(error, "cannot delete " + sourceFileName.string());
  }
  return RenameTemporary(destFileName, error);
}

}  // namespace avs
