/*
 * Turns payloads into encrypted files and back, and derives the passwords, keys and IVs this
 * takes. Encryption hashes the payload, derives IV and key salt from the hash, and sends the clear
 * header, the inner header and the payload to a sink in that order. Decryption starts with Open,
 * which validates the frame and decrypts the inner header; Stream or DecryptDirect then continues
 * with the same cipher object. That order is binding, since CBC ties each block to the one before
 * it.
 */
#include "engine/crypto/Crypto.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <openssl/crypto.h>

#include "engine/crypto/AesCbc.h"
#include "engine/text/Base64.h"
#include "engine/crypto/Bytes.h"
#include "engine/crypto/CipherConstants.h"
#include "engine/crypto/Digest.h"
#include "engine/crypto/Pbkdf2.h"
#include "engine/crypto/SecureRandom.h"

namespace engine {
namespace {

constexpr size_t kIvSize = 16;
// Has to stay a multiple of 16, because AesCbc::Update refuses partial blocks.
constexpr size_t kChunk = 64 * 1024;
constexpr uint8_t kTag[4] = {'Q', 'L', 'N', 0};
constexpr uint32_t kFormat = 1;

// Clears key material when it goes out of scope.
struct Wipe {
  // A reference, so declare the Wipe after its vector: destruction runs in reverse order, and the
  // bytes are cleared before their storage is released, on early returns too.
  std::vector<uint8_t>& bytes;
  ~Wipe() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

void PutU32(uint8_t* at, uint32_t v) {
  // Lowest byte first whatever the machine's byte order: 0x0102 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* at) {
  // Each byte is widened before its shift; as a plain int, a high byte shifted by 24 would reach
  // the sign bit.
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

std::vector<uint8_t> DeriveKey(std::string_view password, std::span<const uint8_t> salt) {
  return Pbkdf2::HmacSha1(AsBytes(password), salt, Crypto::Iterations, Crypto::KeySize);
}

// What Open hands to the payload readers. After Open succeeds, `cipher` has consumed the inner
// header and expects the ciphertext at offset 64 next; the destructor clears the key whether or
// not Open succeeded.
struct Opened {
  AesCbc cipher;
  uint64_t length = 0;
  std::vector<uint8_t> key;
  ~Opened() { OPENSSL_cleanse(key.data(), key.size()); }
};

// Checks the frame, derives the key and reads L from the first inner block. Nothing is allocated from
// a length field before it has been checked against the data.
Result<void> Open(std::span<const uint8_t> file, std::string_view password, Opened& out) {
  // Must come first: it keeps the subtractions below from wrapping and the fixed header offsets
  // inside the data.
  if (file.size() < Crypto::MinFileSize)
    return Fail("encrypted data too short: " + std::to_string(file.size()) + " bytes, at least " +
                std::to_string(Crypto::MinFileSize) + " needed");
  if ((file.size() - Crypto::ClearHeaderSize) % Crypto::BlockSize != 0)
    return Fail("encrypted data is not whole cipher blocks: " + std::to_string(file.size()) + " bytes");
  out.key = DeriveKey(password, file.subspan(kIvSize, Crypto::SaltSize));
  if (!out.cipher.Start(AesCbc::Direction::Decrypt, out.key, file.subspan(0, kIvSize)))
    return Fail("cipher could not start");
  std::array<uint8_t, Crypto::InnerHeaderSize> header{};
  if (!out.cipher.Update(file.data() + Crypto::ClearHeaderSize, header.size(), header.data()))
    return Fail("cipher failed");
  // The tag, the format number and P are not checked: only the length decides what is read.
  int64_t length = static_cast<int32_t>(GetU32(header.data() + 8));
  // Counts the zero padding as well, so a 96-byte file has 32 bytes available: L = 20 passes and L
  // = 33 is refused.
  uint64_t available = file.size() - Crypto::MinFileSize;
  if (length < 0 || uint64_t(length) > available)
    return Fail("payload length " + std::to_string(length) + " does not fit the " + std::to_string(available) +
                " bytes that follow (damaged file or wrong password)");
  out.length = uint64_t(length);
  return {};
}

Result<void> Stream(std::span<const uint8_t> file, Opened& opened, const Crypto::Sink& sink) {
  // Rounding L up to whole blocks cannot run past the file, because the bytes after the headers
  // are whole blocks and at least L. An empty payload gives an empty scratch, and the sink is not
  // called.
  std::vector<uint8_t> scratch(std::min<uint64_t>(kChunk, (opened.length + 15) / 16 * 16));
  const uint8_t* in = file.data() + Crypto::MinFileSize;
  uint64_t left = opened.length;
  while (left > 0) {
    size_t blocks = static_cast<size_t>(std::min<uint64_t>(scratch.size(), (left + 15) / 16 * 16));
    if (!opened.cipher.Update(in, blocks, scratch.data())) return Fail("cipher failed");
    // Drops the zero padding from the final piece: with 20 bytes left, 32 are decrypted and 20
    // delivered. The sink must use the span during the call, as the next piece overwrites it.
    size_t take = static_cast<size_t>(std::min<uint64_t>(blocks, left));
    if (!sink(std::span<const uint8_t>(scratch.data(), take))) return Fail("output could not be written");
    in += blocks;
    left -= take;
  }
  OPENSSL_cleanse(scratch.data(), scratch.size());
  return {};
}

}  // namespace

std::string Crypto::GenerateCodeSeed() {
  // Shuffles a copy, so the shared table stays intact and repeated calls return the same text.
  std::array<uint8_t, CipherConstants::TableSize> table = CipherConstants::CodeTable();
  const auto& state = CipherConstants::CodeSeedState();
  uint32_t x = state[0], y = state[1], z = state[2], w = state[3];
  auto draw = [&]() {
    uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
  };
  // The round count and the two draws per round determine the result; changing either changes
  // every password derived from it.
  for (int i = 0; i < 1000; ++i) {
    uint32_t a = draw();
    uint32_t b = draw();
    std::swap(table[a % table.size()], table[b % table.size()]);
  }
  std::string seed = Base64::Encode(std::span<const uint8_t>(table.data(), 16));
  OPENSSL_cleanse(table.data(), table.size());
  return seed;
}

std::string Crypto::GeneratePassword(std::string_view key) {
  // The configured text comes first and the code seed second; the order is part of the derivation.
  std::string seed = std::string(key) + GenerateCodeSeed();
  std::vector<uint8_t> bytes = GenerateBytes(seed, CipherConstants::Salt0(), 32);
  Wipe wipe{bytes};
  OPENSSL_cleanse(seed.data(), seed.size());
  return Base64::Encode(bytes);
}

// Passing the salt from bytes 16 to 48 of a file yields the key that file was encrypted with for
// this password. The result also carries the password itself in clear.
Crypto::Key Crypto::GenerateKey(std::string_view password, std::optional<std::span<const uint8_t>> salt) {
  Key out;
  out.password = std::string(password);
  if (salt)
    out.salt.assign(salt->begin(), salt->end());
  else
    out.salt = SecureRandom::Bytes(SaltSize);
  std::vector<uint8_t> key = DeriveKey(password, out.salt);
  Wipe wipe{key};
  out.key = Base64::Encode(key);
  return out;
}

// The letter case matters: EncryptTo feeds this text, not the raw digest, into the IV and salt
// derivations.
std::string Crypto::ComputeHash(std::span<const uint8_t> buffer) { return Digest::ToHex(Digest::Md5(buffer), true); }

std::vector<uint8_t> Crypto::GenerateBytes(std::string_view seed, std::span<const uint8_t> salt, size_t size) {
  return Pbkdf2::HmacSha1(AsBytes(seed), salt, Iterations, size);
}

Result<void> Crypto::EncryptTo(std::span<const uint8_t> plain, std::string_view password, const Sink& sink) {
  if (plain.size() > MaxPayloadSize)
    return Fail("payload too large to encrypt: " + std::to_string(plain.size()) + " bytes");
  std::string hash = ComputeHash(plain);
  // The two derivations need different salts; with a shared one, the IV would equal the first 16
  // bytes of the key salt.
  std::vector<uint8_t> iv = GenerateBytes(hash, CipherConstants::Salt1(), kIvSize);
  std::vector<uint8_t> salt = GenerateBytes(hash, CipherConstants::Salt2(), SaltSize);
  std::vector<uint8_t> key = DeriveKey(password, salt);
  Wipe wipe{key};
  AesCbc cipher;
  if (!cipher.Start(AesCbc::Direction::Encrypt, key, iv)) return Fail("cipher could not start");
  if (!sink(iv) || !sink(salt)) return Fail("output could not be written");

  uint32_t length = static_cast<uint32_t>(plain.size());
  // The outer remainder turns 16 into 0: a length of 20 gives 12, a length of 32 gives 0.
  uint32_t padding = (16 - length % 16) % 16;
  // Counting the header guarantees room for one block even when the payload is empty, and the size
  // is a multiple of 16 either way, so the loop below cuts only at block boundaries.
  std::vector<uint8_t> scratch(std::min<size_t>(kChunk, InnerHeaderSize + plain.size() + padding));
  uint8_t header[InnerHeaderSize];
  std::memcpy(header, kTag, 4);
  PutU32(header + 4, kFormat);
  PutU32(header + 8, length);
  PutU32(header + 12, padding);
  if (!cipher.Update(header, InnerHeaderSize, scratch.data())) return Fail("cipher failed");
  if (!sink(std::span<const uint8_t>(scratch.data(), InnerHeaderSize))) return Fail("output could not be written");

  // Whole blocks are read straight from `plain`; for 20 bytes this is 16, leaving 4 for the last
  // block.
  size_t whole = plain.size() / BlockSize * BlockSize;
  for (size_t at = 0; at < whole;) {
    size_t n = std::min(scratch.size(), whole - at);
    if (!cipher.Update(plain.data() + at, n, scratch.data())) return Fail("cipher failed");
    if (!sink(std::span<const uint8_t>(scratch.data(), n))) return Fail("output could not be written");
    at += n;
  }
  if (padding != 0) {
    // The zero fill supplies the padding: 4 remaining payload bytes are followed by 12 zeros.
    uint8_t last[BlockSize] = {};
    std::memcpy(last, plain.data() + whole, plain.size() - whole);
    if (!cipher.Update(last, BlockSize, scratch.data())) return Fail("cipher failed");
    OPENSSL_cleanse(last, sizeof last);
    if (!sink(std::span<const uint8_t>(scratch.data(), BlockSize))) return Fail("output could not be written");
  }
  OPENSSL_cleanse(scratch.data(), scratch.size());
  return {};
}

Result<Crypto::Output> Crypto::Encrypt(std::span<const uint8_t> plain, std::string_view password) {
  Output result;
  // An oversized payload reserves nothing and is left for EncryptTo to reject. Otherwise the
  // reserve is exact: 20 bytes need 64 + 32 = 96.
  if (plain.size() <= MaxPayloadSize)
    result.bytes.reserve(MinFileSize + (plain.size() + BlockSize - 1) / BlockSize * BlockSize);
  auto encrypted = EncryptTo(plain, password, [&](std::span<const uint8_t> piece) {
    result.bytes.insert(result.bytes.end(), piece.begin(), piece.end());
    return true;
  });
  if (!encrypted) return Fail(encrypted.error());
  // Taken only once the output is complete, since growing the vector could move its storage.
  auto file = std::span<const uint8_t>(result.bytes);
  result.iv = Base64::Encode(file.subspan(0, kIvSize));
  // EncryptTo does not return its key, so it is derived a second time from the salt just written.
  std::vector<uint8_t> key = DeriveKey(password, file.subspan(kIvSize, SaltSize));
  Wipe wipe{key};
  result.key = Base64::Encode(key);
  return result;
}

Result<uint64_t> Crypto::DecryptTo(std::span<const uint8_t> cipher, std::string_view password, const Sink& sink) {
  Opened opened;
  if (auto checked = Open(cipher, password, opened); !checked) return Fail(checked.error());
  // A failure here can come after some pieces have already reached the sink.
  if (auto streamed = Stream(cipher, opened, sink); !streamed) return Fail(streamed.error());
  return opened.length;
}

namespace {

// The payload straight into `payload`; `key` (optional) receives the AES key.
Result<void> DecryptDirect(std::span<const uint8_t> cipher, std::string_view password, std::vector<uint8_t>& payload,
                           std::string* key) {
  constexpr size_t BlockSize = Crypto::BlockSize;
  constexpr size_t MinFileSize = Crypto::MinFileSize;
  Opened opened;
  if (auto checked = Open(cipher, password, opened); !checked) return checked;
  if (key) *key = Base64::Encode(opened.key);
  const size_t length = static_cast<size_t>(opened.length);
  const size_t whole = length / BlockSize * BlockSize;
  const uint8_t* in = cipher.data() + MinFileSize;
  // Storage that is already large enough is only shrunk, which avoids zero-filling it again.
  if (payload.size() >= length) {
    payload.resize(length);
    if (!opened.cipher.Update(in, whole, payload.data())) return Fail("cipher failed");
  } else {
    // Grown piece by piece so that each piece is zero-filled in cache just before the cipher
    // overwrites it.
    payload.clear();
    payload.reserve(length);
    for (size_t at = 0; at < whole;) {
      size_t n = std::min(kChunk * 4, whole - at);
      payload.resize(at + n);
      if (!opened.cipher.Update(in + at, n, payload.data() + at)) return Fail("cipher failed");
      at += n;
    }
  }
  // A partial last block is decrypted aside, because writing all 16 bytes would go past the
  // payload's end. With L = 20, `whole` is 16 and 4 bytes are appended; the resize first trims the
  // first branch's 20 bytes to 16.
  if (whole < length) {
    uint8_t last[BlockSize];
    if (!opened.cipher.Update(in + whole, BlockSize, last)) return Fail("cipher failed");
    payload.resize(whole);
    payload.insert(payload.end(), last, last + (length - whole));
    OPENSSL_cleanse(last, sizeof last);
  }
  return {};
}

}  // namespace

// A file refused by Open leaves `payload` as it was; a later cipher failure can leave it partly
// written.
Result<void> Crypto::DecryptInto(std::span<const uint8_t> cipher, std::string_view password,
                                 std::vector<uint8_t>& payload) {
  return DecryptDirect(cipher, password, payload, nullptr);
}

Result<Crypto::Output> Crypto::Decrypt(std::span<const uint8_t> cipher, std::string_view password) {
  Output result;
  if (auto decrypted = DecryptDirect(cipher, password, result.bytes, &result.key); !decrypted)
    return Fail(decrypted.error());
  // Success above proves the file holds at least 64 bytes, so this range exists.
  result.iv = Base64::Encode(cipher.subspan(0, kIvSize));
  return result;
}

Result<void> Crypto::DecryptInPlace(std::vector<uint8_t>& buffer, std::string_view password) {
  Opened opened;
  if (auto checked = Open(buffer, password, opened); !checked) return checked;
  // Each piece is decrypted into scratch before it is written back, and lands before the ciphertext
  // still to be read, so the buffer can hold both.
  size_t at = 0;
  auto streamed = Stream(buffer, opened, [&](std::span<const uint8_t> piece) {
    // Reading starts 64 bytes ahead of writing: a full first piece fills [0, 65536) while the next
    // ciphertext starts at 65600.
    std::memcpy(buffer.data() + at, piece.data(), piece.size());
    at += piece.size();
    return true;
  });
  if (!streamed) return streamed;
  // Only after streaming, because Stream reads through a view of this same buffer.
  buffer.resize(static_cast<size_t>(opened.length));
  return {};
}

}  // namespace engine
