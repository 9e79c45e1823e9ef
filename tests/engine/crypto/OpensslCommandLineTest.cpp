// Encrypted files checked by an independent implementation: the openssl command-line tool derives
// the key (PBKDF2) and runs the cipher (AES-256-CBC without padding) in both directions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/crypto/Crypto.h"
#include "engine/crypto/Digest.h"
#include "engine/text/Base64.h"
#include "tests/engine/crypto/HexBytes.h"
#include "tests/support/TempFolder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder for exchanging files with the openssl command, and helpers that write
// the input, run the command and read the output back. Data passes through files because the
// commands run in a shell.
class OpensslCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    // A skip in SetUp also keeps the test body from running, so a machine without the tool reports
    // the tests as skipped and not as failed.
    if (std::system("openssl version > /dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command not found";
  }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  // Binary mode keeps line-end bytes as they are. The stream closes at the end of the function, so
  // the data is in the file before a command opens it.
  static void Write(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The buffer iterators keep white space, which formatted reading would drop. A missing file
  // gives an empty vector, so callers check the size before using the content.
  static std::vector<uint8_t> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Returns the status of the shell, 0 on success. The error text is discarded, so a failure shows
  // only as a status that is not 0.
  static int Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

  // The AES key by "openssl kdf", as hex digits.
  std::string KeyByOpenssl(const std::string& password, std::span<const uint8_t> salt) {
    fs::path out = Path("key.txt");
    // The digest, the 1000 iterations and the key length of 32 have to match what Crypto uses.
    // Single quotes keep the shell from interpreting the password, which itself must not contain
    // one.
    int rc = Run("openssl kdf -keylen 32 -kdfopt digest:SHA1 -kdfopt 'pass:" + password + "' -kdfopt hexsalt:" +
                 Digest::ToHex(salt) + " -kdfopt iter:1000 PBKDF2 > " + out.string());
    EXPECT_EQ(rc, 0);
    std::string hex;
    // The tool prints pairs of digits separated by colons, which are dropped along with the line
    // end: "AB:CD" becomes "abcd". Taking each character as unsigned keeps isxdigit within its
    // allowed range.
    for (uint8_t c : Read(out))
      if (std::isxdigit(c)) hex += static_cast<char>(std::tolower(c));
    return hex;
  }

  avs::testing::TempFolder temp_{"crypto-openssl"};
  fs::path dir_;
};

std::vector<uint8_t> Payload(size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 31 + 7);
  return out;
}

}  // namespace

TEST_F(OpensslCommandLine, DecryptsOurFiles) {
  const std::string password = Crypto::GeneratePassword("openssl-check");
  // Length 0 leaves only the inner header to encrypt, 17 needs 15 bytes of padding, and 4096 needs
  // none.
  for (size_t length : {0, 17, 4096}) {
    SCOPED_TRACE(length);
    const auto plain = Payload(length);
    const auto file = Crypto::Encrypt(plain, password)->bytes;
    const std::span<const uint8_t> all(file);

    std::string key = KeyByOpenssl(password, all.subspan(16, 32));
    // 64 digits are 32 bytes; anything else stops the test before a malformed key reaches the
    // command line.
    ASSERT_EQ(key.size(), 64u);
    EXPECT_EQ(Hex(key), Base64::Decode(Crypto::Decrypt(file, password)->key).value());

    // The tool gets only the ciphertext. IV and salt, the first 48 bytes, are not part of the
    // cipher stream.
    Write(Path("cipher.bin"), all.subspan(48));
    ASSERT_EQ(Run("openssl enc -d -aes-256-cbc -nopad -K " + key + " -iv " + Digest::ToHex(all.subspan(0, 16)) +
                  " -in " + Path("cipher.bin").string() + " -out " + Path("inner.bin").string()),
              0);
    const auto inner = Read(Path("inner.bin"));
    const size_t padding = (16 - length % 16) % 16;
    ASSERT_EQ(inner.size(), 16 + length + padding);
    // Two bytes hold the test lengths, lowest first: 4096 is written as 0, 16. The fields before
    // it are the signature and the version 1.
    const uint8_t header[12] = {'Q', 'L', 'N', 0, 1, 0, 0, 0, uint8_t(length), uint8_t(length >> 8), 0, 0};
    EXPECT_TRUE(std::equal(header, header + 12, inner.begin()));
    EXPECT_EQ(inner[12], padding);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), inner.begin() + 16));
  }
}

TEST_F(OpensslCommandLine, FilesItEncryptsDecryptHere) {
  const std::string password = Crypto::GeneratePassword("openssl-check");
  const auto plain = Payload(33);
  // Encrypt takes IV and salt from the content, but these are fixed patterns. Decrypt must
  // therefore read both from the file and not expect them to fit the payload.
  const auto iv = Hex("00112233445566778899aabbccddeeff");
  std::vector<uint8_t> salt(32);
  for (size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<uint8_t>(200 - i);

  // The header states 33 bytes of payload and 15 of padding, which together fill three blocks.
  std::vector<uint8_t> inner = {'Q', 'L', 'N', 0, 1, 0, 0, 0, 33, 0, 0, 0, 15, 0, 0, 0};
  inner.insert(inner.end(), plain.begin(), plain.end());
  // Appends the 15 zero bytes of padding, taking the size from 49 to 64, because -nopad makes the
  // tool refuse partial blocks.
  inner.resize(16 + 48, 0);
  Write(Path("inner.bin"), inner);
  std::string key = KeyByOpenssl(password, salt);
  ASSERT_EQ(Run("openssl enc -e -aes-256-cbc -nopad -K " + key + " -iv " + Digest::ToHex(iv) + " -in " +
                Path("inner.bin").string() + " -out " + Path("cipher.bin").string()),
            0);
  std::vector<uint8_t> file = iv;
  file.insert(file.end(), salt.begin(), salt.end());
  const auto cipher = Read(Path("cipher.bin"));
  file.insert(file.end(), cipher.begin(), cipher.end());

  auto result = Crypto::Decrypt(file, password);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->bytes, plain);
}
