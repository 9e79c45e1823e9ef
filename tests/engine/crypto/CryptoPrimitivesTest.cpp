// The primitives against the published vectors of their standards.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "engine/crypto/AesCbc.h"
#include "engine/text/Base64.h"
#include "engine/crypto/Digest.h"
#include "engine/crypto/Pbkdf2.h"
#include "engine/crypto/SecureRandom.h"
#include "tests/engine/crypto/HexBytes.h"

using namespace engine;

// The length of the expected text sets how many bytes are derived. The 25-byte case needs a second
// 20-byte SHA-1 block cut to 5 bytes, and the 16-byte case cuts the first one short.
TEST(Pbkdf2, Rfc6070HmacSha1Vectors) {
  struct Case {
    // These are std::string and not char pointers so that a case can hold an embedded zero; its
    // explicit length of 9 or 5 keeps the characters after the zero.
    std::string password, salt;
    int iterations;
    const char* expected;
  };
  const Case cases[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
      // The 16777216-iteration vector of RFC 6070 is left out: it takes seconds and adds nothing the
      // others do not cover.
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> expected = Hex(c.expected);
    EXPECT_EQ(Pbkdf2::HmacSha1(Bytes(c.password), Bytes(c.salt), c.iterations, expected.size()), expected)
        << c.password << " / " << c.iterations;
  }
}

// Our HMAC loop against OpenSSL's own PBKDF2, across the key-hashing threshold (64 bytes), empty
// inputs and outputs longer than one digest.
TEST(Pbkdf2, MatchesOpensslPbkdf2) {
  // Sizes 63, 64 and 65 surround the HMAC block size, above which a password is hashed first.
  // Output size 20 is exactly one digest, 21 starts a second, and 45 needs three with the last cut
  // to 5 bytes.
  for (size_t passwordSize : {0, 1, 63, 64, 65, 200})
    for (size_t saltSize : {0, 4, 32, 100})
      for (size_t size : {1, 20, 21, 45}) {
        std::vector<uint8_t> password(passwordSize), salt(saltSize), expected(size);
        // Password and salt follow different patterns, so swapping the two would change the
        // result. Values wrap at 256: i = 37 gives 260, stored as 4.
        for (size_t i = 0; i < passwordSize; ++i) password[i] = static_cast<uint8_t>(i * 7 + 1);
        for (size_t i = 0; i < saltSize; ++i) salt[i] = static_cast<uint8_t>(i * 13 + 5);
        // OpenSSL returns 1 on success. Three iterations are enough to run the loop that folds
        // each round into the last, and keep the 96 combinations quick.
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), int(passwordSize), salt.data(),
                                    int(saltSize), 3, EVP_sha1(), int(size), expected.data()),
                  1);
        EXPECT_EQ(Pbkdf2::HmacSha1(password, salt, 3, size), expected)
            << passwordSize << " " << saltSize << " " << size;
      }
}

// NIST SP 800-38A, F.2.5 and F.2.6 (CBC-AES256).
TEST(AesCbc, NistSp800_38aCbcAes256) {
  const auto key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const auto iv = Hex("000102030405060708090a0b0c0d0e0f");
  const auto plain = Hex(
      "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51 "
      "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
  const auto cipher = Hex(
      "f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d "
      "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b");
  // The loops below step through exactly 64 bytes, so a mistyped vector has to stop the test here.
  ASSERT_EQ(plain.size(), 64u);

  // In one step, in steps of one block (the chain carries over), and in place.
  for (size_t step : {size_t(64), size_t(16), size_t(32)}) {
    // Each object holds its own chaining state, so the two directions need one each, started
    // afresh for every step size.
    AesCbc encrypt, decrypt;
    ASSERT_TRUE(encrypt.Start(AesCbc::Direction::Encrypt, key, iv));
    ASSERT_TRUE(decrypt.Start(AesCbc::Direction::Decrypt, key, iv));
    // Encryption writes to a separate buffer, while decryption starts from a copy of the
    // ciphertext and overwrites it.
    std::vector<uint8_t> out(64), back = cipher;
    for (size_t at = 0; at < 64; at += step) {
      // Each call must go on from the last cipher block of the call before: step 16 makes four
      // calls and step 32 two, and all must give the bytes of the single 64-byte call.
      ASSERT_TRUE(encrypt.Update(plain.data() + at, step, out.data() + at));
      ASSERT_TRUE(decrypt.Update(back.data() + at, step, back.data() + at));
    }
    EXPECT_EQ(out, cipher) << "step " << step;
    EXPECT_EQ(back, plain) << "step " << step;
  }
}

TEST(AesCbc, RefusesBadKeysAndPartialBlocks) {
  AesCbc cipher;
  // The data is 17 bytes long so that the partial-block call at the end stays inside the buffer
  // even if it were not refused.
  std::vector<uint8_t> key(32), iv(16), data(17);
  EXPECT_FALSE(cipher.Update(data.data(), 16, data.data()));  // not started
  // A 16-byte key is valid for AES-128, but this class takes only the 32 bytes of AES-256 and must
  // not accept a shorter key.
  EXPECT_FALSE(cipher.Start(AesCbc::Direction::Encrypt, std::vector<uint8_t>(16), iv));
  EXPECT_FALSE(cipher.Start(AesCbc::Direction::Encrypt, key, std::vector<uint8_t>(8)));
  // The refused starts above must leave the object usable, so a correct start still succeeds.
  ASSERT_TRUE(cipher.Start(AesCbc::Direction::Encrypt, key, iv));
  EXPECT_FALSE(cipher.Update(data.data(), 17, data.data()));
}

TEST(Digest, Rfc1321Md5TestSuite) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(Digest::ToHex(Digest::Md5(Bytes(text))), expected) << text;
  // The second argument selects upper-case digits; the default is lower case, as the cases above
  // show.
  EXPECT_EQ(Digest::ToHex(Digest::Md5(Bytes("abc")), true), "900150983CD24FB0D6963F7D28E17F72");
  // FIPS 180-2 example "abc".
  EXPECT_EQ(Digest::ToHex(Digest::Sha256(Bytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The lengths run through each remainder of 3: "f" ends in two padding signs, "fo" in one and
// "foo" in none.
TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : cases) {
    EXPECT_EQ(Base64::Encode(Bytes(plain)), encoded);
    auto decoded = Base64::Decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, Bytes(plain));
  }
  // Every byte value once. This reaches the signs + and /, which the short vectors do not, and 256
  // leaves a remainder of 1, so the text also ends in padding.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(Base64::Decode(Base64::Encode(all)), all);
}

// Covers missing padding, text after the padding, white space and signs outside the alphabet.
// "Zh==" and "Zm9=" have the right shape but carry set bits that belong to no byte: "f" is "Zg==",
// and accepting "Zh==" as well would give one value two spellings.
TEST(Base64, RejectsMalformedText) {
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm 9", "Zg==Zg==", "Zh==", "Zm9=", "*m9v", "=m9v"})
    EXPECT_FALSE(Base64::Decode(bad)) << bad;
}

TEST(SecureRandom, GivesFreshBytes) {
  EXPECT_TRUE(SecureRandom::Bytes(0).empty());
  // Two equal draws of 32 random bytes have a chance of 1 in 2^256, so a match means the source
  // repeats itself.
  auto a = SecureRandom::Bytes(32), b = SecureRandom::Bytes(32);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
}
