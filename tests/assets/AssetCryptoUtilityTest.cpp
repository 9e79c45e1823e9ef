// Protected-bundle classification, the signature check, and the file operations of the cipher.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/AssetCryptoUtility.h"
#include "engine/bundles/BundleWriter.h"
#include "engine/core/Settings.h"
#include "tests/support/TempFolder.h"

using namespace avs;
namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary folder, because the framework builds a new fixture object per
// test. Files are named relative to that folder, so names such as "out" cannot collide between
// tests.
class AssetCryptoFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = temp_.path(); }

  fs::path Path(const std::string& name) const { return dir_ / name; }
  static void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // Binary mode keeps newline bytes as they are. The stream closes on return, so the file is
    // complete before the code under test opens it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<uint8_t> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, so a comparison with a bundle fails instead of
    // throwing.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  avs::testing::TempFolder temp_{"asset-crypto"};
  fs::path dir_;
};

// Has to give equal bytes on each call, as the tests compare files with a bundle built earlier.
std::vector<uint8_t> Bundle() {
  engine::BundleWriter writer;
  (void)writer.Add("vrm_a_0001.prefab", "model");
  return writer.Write();
}

// Asks the utility at each use, so the tests work with the key it really applies.
const std::string& Key() { return AssetCryptoUtility::BundlePasswordKey(); }

}  // namespace

TEST(AssetCryptoUtility, ProtectedBundlesAndSignature) {
  EXPECT_TRUE(AssetCryptoUtility::ShouldBeEncrypted("vrm_a_0001"));
  // The marker may stand in the middle of a name, not just at its start.
  EXPECT_TRUE(AssetCryptoUtility::ShouldBeEncrypted("avatar_vrm_a_x"));
  EXPECT_FALSE(AssetCryptoUtility::ShouldBeEncrypted("vrm_b_0001"));
  EXPECT_FALSE(AssetCryptoUtility::ShouldBeEncrypted("VRM_A_0001"));  // names arrive lower-cased
  EXPECT_FALSE(AssetCryptoUtility::ShouldBeEncrypted("hair_f_0001"));

  auto bundle = Bundle();
  EXPECT_TRUE(AssetCryptoUtility::ValidateBundleFile(bundle));
  // Seven bytes are too few for the signature: short input is refused, as is empty input below.
  EXPECT_FALSE(AssetCryptoUtility::ValidateBundleFile(std::span(bundle).subspan(0, 7)));
  EXPECT_FALSE(AssetCryptoUtility::ValidateBundleFile({}));
  auto encrypted = AssetCryptoUtility::Encrypt(bundle, Key());
  ASSERT_TRUE(encrypted.ok());
  // Encrypted bytes must not pass as a bundle, or protected data could not be told from plain
  // data.
  EXPECT_FALSE(AssetCryptoUtility::ValidateBundleFile(encrypted->bytes));
}

TEST(AssetCryptoUtility, UsesTheBundlePasswordSetting) {
  EXPECT_EQ(Key(), "Rq4TnWb8sLkZ");
  EXPECT_EQ(AssetCryptoUtility::CipherPassword(Key()), engine::Crypto::GeneratePassword(Key()));
  // Switching to another key and back would expose a remembered password being returned for the
  // wrong key.
  EXPECT_EQ(AssetCryptoUtility::CipherPassword("other"), engine::Crypto::GeneratePassword("other"));
  EXPECT_EQ(AssetCryptoUtility::CipherPassword(Key()), engine::Crypto::GeneratePassword(Key()));
}

// Takes a bundle from file to encrypted file and back, then checks that failed decryptions leave
// the earlier good output alone.
TEST_F(AssetCryptoFiles, EncryptAndDecryptFiles) {
  auto bundle = Bundle();
  Write(Path("plain"), bundle);
  auto encrypted = AssetCryptoUtility::EncryptFile(Path("plain"), Path("enc"), Key());
  ASSERT_TRUE(encrypted) << encrypted.error();
  // The file form must match the in-memory form byte for byte, which holds only while the same
  // input and key encrypt to the same bytes.
  EXPECT_EQ(Read(Path("enc")), AssetCryptoUtility::Encrypt(bundle, Key())->bytes);
  auto decrypted = AssetCryptoUtility::DecryptFile(Path("enc"), Path("back"), Key());
  ASSERT_TRUE(decrypted) << decrypted.error();
  EXPECT_EQ(Read(Path("back")), bundle);
  EXPECT_FALSE(fs::exists(Path("back.tmp")));

  // A damaged file leaves the destination untouched and no temporary behind.
  auto damaged = Read(Path("enc"));
  // The stated payload length no longer fits the shortened file.
  damaged.resize(damaged.size() - 16);
  Write(Path("damaged"), damaged);
  // Aimed at "back", which already holds a good bundle, so that any overwriting would show.
  auto damagedFile = AssetCryptoUtility::DecryptFile(Path("damaged"), Path("back"), Key());
  EXPECT_FALSE(damagedFile);
  EXPECT_NE(damagedFile.error().find("does not fit"), std::string::npos) << damagedFile.error();
  EXPECT_EQ(Read(Path("back")), bundle);
  EXPECT_FALSE(fs::exists(Path("back.tmp")));
  // Fails while reading the source, with a message different from that of a damaged file.
  auto missing = AssetCryptoUtility::DecryptFile(Path("missing"), Path("back"), Key());
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error().find("cannot read"), std::string::npos) << missing.error();
}

// Move encrypts into the destination and then removes the plain source; decrypting the output
// proves that the content survived.
TEST_F(AssetCryptoFiles, MoveReplacesThePlainFile) {
  auto bundle = Bundle();
  Write(Path("vrm_a_0001"), bundle);
  auto moved = AssetCryptoUtility::Move(Path("vrm_a_0001"), Path("out"), Key());
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_FALSE(fs::exists(Path("vrm_a_0001")));
  EXPECT_EQ(AssetCryptoUtility::Decrypt(Read(Path("out")), Key())->bytes, bundle);

  // In place: source and destination are the same path.
  Write(Path("same"), bundle);
  // With equal paths, removing the source afterwards would delete the result, so the file must
  // still exist and decrypt.
  auto inPlace = AssetCryptoUtility::Move(Path("same"), Path("same"), Key());
  ASSERT_TRUE(inPlace) << inPlace.error();
  EXPECT_EQ(AssetCryptoUtility::Decrypt(Read(Path("same")), Key())->bytes, bundle);
  EXPECT_FALSE(fs::exists(Path("same.tmp")));
}

// The source may be the only copy, so it must remain byte for byte the same whenever the
// destination could not be written.
TEST_F(AssetCryptoFiles, FailedMoveKeepsTheSource) {
  auto bundle = Bundle();
  Write(Path("source"), bundle);
  // The destination's folder does not exist, so nothing can be written there.
  auto noFolder = AssetCryptoUtility::Move(Path("source"), Path("no/such/folder/out"), Key());
  EXPECT_FALSE(noFolder);
  EXPECT_NE(noFolder.error().find("cannot write"), std::string::npos) << noFolder.error();
  EXPECT_EQ(Read(Path("source")), bundle);
  // A folder in the destination's place cannot be replaced.
  fs::create_directories(Path("folder"));
  EXPECT_FALSE(AssetCryptoUtility::Move(Path("source"), Path("folder"), Key()));
  EXPECT_EQ(Read(Path("source")), bundle);
  // Both failures are checked for leftovers: a temporary file must not stay beside either
  // destination.
  EXPECT_FALSE(fs::exists(Path("folder.tmp")));
  EXPECT_FALSE(fs::exists(Path("no/such/folder/out.tmp")));
}
