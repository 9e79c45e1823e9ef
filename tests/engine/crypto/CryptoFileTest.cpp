// The encrypted file: its layout, determinism, the password derivation and damaged input.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/crypto/AesCbc.h"
#include "engine/text/Base64.h"
#include "engine/crypto/Crypto.h"
#include "tests/engine/crypto/HexBytes.h"

using namespace engine;

namespace {

// Fills a buffer from a linear congruential generator, so the same size and seed give the same
// bytes on each run. The unsigned arithmetic wraps modulo 2^32 by definition, and each byte comes
// from bits 16 to 23 because the low bits of such a generator repeat after a few steps.
std::vector<uint8_t> Payload(size_t size, uint8_t seed = 1) {
  std::vector<uint8_t> out(size);
  uint32_t v = seed;
  for (auto& b : out) {
    v = v * 1103515245u + 12345u;
    b = static_cast<uint8_t>(v >> 16);
  }
  return out;
}

// Reads a little-endian 32-bit value: the bytes 01 02 00 00 give 0x0201. The top byte is widened
// to unsigned before the shift, since a value of 0x80 or more would otherwise be shifted into the
// sign bit of an int.
uint32_t U32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }

const std::string kPassword = Crypto::GeneratePassword("test-key");

// An encrypted file whose inner header says `length`, with `blocks` cipher blocks after the header.
std::vector<uint8_t> FileWithLength(uint32_t length, size_t blocks) {
  // The salt goes both into the key derivation and into the file, so Decrypt can derive the same
  // key again from the file and the password.
  std::vector<uint8_t> iv(16, 7), salt(32, 9);
  auto key = Base64::Decode(Crypto::GenerateKey(kPassword, salt).key).value();
  // One 16-byte inner header and the payload blocks, zeroed first so that the header bytes not set
  // below, the padding count among them, read as 0.
  std::vector<uint8_t> inner(16 + 16 * blocks, 0);
  // Four bytes are copied from a three-letter literal, so its terminating zero becomes the fourth
  // byte of the signature.
  std::memcpy(inner.data(), "QLN", 4);
  inner[4] = 1;
  // The length is stored lowest byte first: 0x7fffffff becomes ff ff ff 7f. It is written as
  // given, whether or not that many bytes follow.
  for (int i = 0; i < 4; ++i) inner[8 + i] = static_cast<uint8_t>(length >> (8 * i));
  AesCbc cipher;
  cipher.Start(AesCbc::Direction::Encrypt, key, iv);
  // Encrypts in place; the size is a multiple of 16, which the cipher needs because it adds no
  // padding itself.
  cipher.Update(inner.data(), inner.size(), inner.data());
  // The order is fixed by the format: IV in bytes 0 to 15, salt in bytes 16 to 47, ciphertext from
  // byte 48.
  std::vector<uint8_t> file = iv;
  file.insert(file.end(), salt.begin(), salt.end());
  file.insert(file.end(), inner.begin(), inner.end());
  return file;
}

}  // namespace

TEST(CryptoFile, RoundTripsAndLaysOutTheInnerBlock) {
  // The lengths lie on both sides of a block boundary, with an empty payload and a long one that
  // ends 3 bytes into a block.
  for (size_t length : {0, 1, 15, 16, 17, 100003}) {
    SCOPED_TRACE(length);
    const auto plain = Payload(length);
    auto encrypted = Crypto::Encrypt(plain, kPassword);
    ASSERT_TRUE(encrypted.ok()) << encrypted.error();
    // The outer remainder turns a full block of padding into none: length 17 gives 15, length 16
    // gives 0 and not 16.
    const uint32_t padding = (16 - length % 16) % 16;
    const auto& file = encrypted->bytes;
    // 48 bytes of IV and salt, 16 of inner header, then the padded payload: length 17 makes 48 +
    // 16 + 17 + 15 = 96.
    ASSERT_EQ(file.size(), 48 + 16 + length + padding);
    EXPECT_EQ(encrypted->iv, Base64::Encode(std::span(file).subspan(0, 16)));
    EXPECT_EQ(encrypted->key, Crypto::GenerateKey(kPassword, std::span(file).subspan(16, 32)).key);

    // The inner block, decrypted with the reported key and IV alone.
    std::vector<uint8_t> inner(file.begin() + 48, file.end());
    // Using the cipher directly, without Crypto::Decrypt, shows the stored layout itself, so a
    // mistake that Encrypt and Decrypt share cannot cancel out.
    AesCbc cipher;
    ASSERT_TRUE(cipher.Start(AesCbc::Direction::Decrypt, Base64::Decode(encrypted->key).value(),
                             Base64::Decode(encrypted->iv).value()));
    ASSERT_TRUE(cipher.Update(inner.data(), inner.size(), inner.data()));
    EXPECT_EQ(std::memcmp(inner.data(), "QLN\0", 4), 0);
    EXPECT_EQ(U32(&inner[4]), 1u);
    EXPECT_EQ(U32(&inner[8]), length);
    EXPECT_EQ(U32(&inner[12]), padding);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), inner.begin() + 16));
    // The padding is zero bytes, so it cannot be told from a payload that ends in zeros; only the
    // header fields say where the payload ends.
    EXPECT_TRUE(std::all_of(inner.begin() + 16 + length, inner.end(), [](uint8_t b) { return b == 0; }));

    auto decrypted = Crypto::Decrypt(file, kPassword);
    ASSERT_TRUE(decrypted.ok()) << decrypted.error();
    EXPECT_EQ(decrypted->bytes, plain);
    EXPECT_EQ(decrypted->iv, encrypted->iv);
    EXPECT_EQ(decrypted->key, encrypted->key);

    // The vector comparison covers the size too, so the headers and the padding must be gone from
    // the buffer afterwards.
    std::vector<uint8_t> inPlace = file;
    ASSERT_TRUE(Crypto::DecryptInPlace(inPlace, kPassword).ok());
    EXPECT_EQ(inPlace, plain);

    // Into a fresh buffer, one larger than the payload and one smaller.
    for (size_t initial : {size_t(0), length + 100, length / 2}) {
      // The filler 0xee would show in the comparison if DecryptInto kept old bytes or failed to
      // shrink a buffer that was too large.
      std::vector<uint8_t> into(initial, 0xee);
      ASSERT_TRUE(Crypto::DecryptInto(file, kPassword, into).ok());
      EXPECT_EQ(into, plain) << "initial size " << initial;
    }

    std::vector<uint8_t> streamed;
    // The payload may come in several pieces, and a span owns nothing, so each piece is appended
    // at once. Returning true asks for the next one.
    auto sink = [&](std::span<const uint8_t> piece) {
      streamed.insert(streamed.end(), piece.begin(), piece.end());
      return true;
    };
    auto reported = Crypto::DecryptTo(file, kPassword, sink);
    ASSERT_TRUE(reported.ok()) << reported.error();
    // The reported number counts payload bytes only, without headers or padding.
    EXPECT_EQ(*reported, length);
    EXPECT_EQ(streamed, plain);
  }
}

TEST(CryptoFile, IsDeterministicPerContent) {
  const auto plain = Payload(1000);
  auto first = Crypto::Encrypt(plain, kPassword);
  auto second = Crypto::Encrypt(plain, kPassword);
  // Nothing random enters Encrypt: equal content and password give equal files.
  EXPECT_EQ(first->bytes, second->bytes);

  // IV and salt follow the content; the password changes only the ciphertext.
  auto otherContent = Crypto::Encrypt(Payload(1000, 2), kPassword);
  // The first 48 bytes are the IV and the salt, which are stored unencrypted.
  EXPECT_NE(std::vector(first->bytes.begin(), first->bytes.begin() + 48),
            std::vector(otherContent->bytes.begin(), otherContent->bytes.begin() + 48));
  auto otherPassword = Crypto::Encrypt(plain, Crypto::GeneratePassword("other-key"));
  EXPECT_EQ(std::vector(first->bytes.begin(), first->bytes.begin() + 48),
            std::vector(otherPassword->bytes.begin(), otherPassword->bytes.begin() + 48));
  EXPECT_NE(first->bytes, otherPassword->bytes);
}

// The derivation constants are part of the file format: a change would make every file written so
// far unreadable. The expected texts were computed independently of this code.
TEST(CryptoFile, PasswordDerivationIsStable) {
  EXPECT_EQ(Crypto::GenerateCodeSeed(), "UnueIj/dZyZd0JM19IacNg==");
  EXPECT_EQ(Crypto::GeneratePassword("Rq4TnWb8sLkZ"), "587JA3LRQWEnvH+Dljv7ZaYNkaQCSiVmwtou7ZMEMww=");
  // This is the MD5 test vector for "abc" in upper-case hex, so both the algorithm and the letter
  // case are fixed.
  EXPECT_EQ(Crypto::ComputeHash(Bytes("abc")), "900150983CD24FB0D6963F7D28E17F72");
}

// Two calls without a salt must differ in salt and key, while passing a returned salt back in must
// give the same key again. A caller therefore has to keep the salt with whatever the key encrypts.
TEST(CryptoFile, GenerateKeyDrawsASaltWhenNoneIsGiven) {
  auto a = Crypto::GenerateKey(kPassword), b = Crypto::GenerateKey(kPassword);
  EXPECT_EQ(a.salt.size(), 32u);
  EXPECT_NE(a.salt, b.salt);
  EXPECT_NE(a.key, b.key);
  EXPECT_EQ(Crypto::GenerateKey(kPassword, a.salt).key, a.key);
  EXPECT_EQ(Base64::Decode(a.key)->size(), 32u);
}

TEST(CryptoFile, DamagedInputIsAClearError) {
  // The 40 payload bytes take 8 bytes of padding, which makes 112 bytes in all.
  const auto good = Crypto::Encrypt(Payload(40), kPassword)->bytes;  // 48 + 16 + 48
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* error;
  };
  // 63 bytes is one less than the two headers need. Dropping a whole block keeps the size a
  // multiple of 16, so only the header gives it away: it still says 40 bytes where 32 are left.
  // 0xffffffff would be -1 if the length were read as signed.
  const Case cases[] = {
      {"empty", {}, "too short"},
      {"shorter than the headers", std::vector<uint8_t>(good.begin(), good.begin() + 63), "too short"},
      {"not whole blocks", std::vector<uint8_t>(good.begin(), good.end() - 1), "whole cipher blocks"},
      {"truncated by a block", std::vector<uint8_t>(good.begin(), good.end() - 16), "does not fit"},
      {"length beyond the data", FileWithLength(0x7fffffff, 1), "does not fit"},
      {"negative length", FileWithLength(0xffffffff, 1), "does not fit"},
  };
  for (const Case& c : cases) {
    auto result = Crypto::Decrypt(c.file, kPassword);
    EXPECT_FALSE(result.ok()) << c.what;
    EXPECT_NE(result.error().find(c.error), std::string::npos) << c.what << ": " << result.error();
    std::vector<uint8_t> inPlace = c.file;
    auto inPlaceResult = Crypto::DecryptInPlace(inPlace, kPassword);
    EXPECT_NE(inPlaceResult.error().find(c.error), std::string::npos) << c.what << ": " << inPlaceResult.error();
    // A refused file must leave the caller's buffer unchanged, because in place it may be the only
    // copy.
    EXPECT_EQ(inPlace, c.file) << c.what;
  }
  // A length that exactly fills the data is accepted.
  EXPECT_TRUE(Crypto::Decrypt(FileWithLength(16, 1), kPassword).ok());
}

TEST(CryptoFile, WrongPasswordDoesNotGiveThePayload) {
  const auto plain = Payload(300);
  const auto file = Crypto::Encrypt(plain, kPassword)->bytes;
  auto result = Crypto::Decrypt(file, Crypto::GeneratePassword("wrong-key"));
  // Without authentication a wrong key shows as an implausible length (as here) or as other bytes.
  EXPECT_FALSE(result.ok() && result->bytes == plain);
  // This stricter check gives the same result on each run only because IV and salt follow the
  // content, so the wrong key produces the same header bytes each time.
  EXPECT_FALSE(result.ok());
}

// A sink that returns false must end both directions with an error, and not with a success that
// hides lost output.
TEST(CryptoFile, SinkFailureStopsTheOperation) {
  const auto file = Crypto::Encrypt(Payload(100), kPassword)->bytes;
  auto refuse = [](std::span<const uint8_t>) { return false; };
  EXPECT_EQ(Crypto::DecryptTo(file, kPassword, refuse).error(), "output could not be written");
  EXPECT_EQ(Crypto::EncryptTo(Payload(100), kPassword, refuse).error(), "output could not be written");
}
