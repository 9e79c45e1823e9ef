// Downloaded protected bundles turned into bundles in memory.
#include <gtest/gtest.h>

#include "assets/AssetBundleCryptoDownloadFromWebOperation.h"
#include "assets/AssetCryptoUtility.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleWriter.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"

using namespace avs;
using Operation = AssetBundleCryptoDownloadFromWebOperation;

namespace {

// A bundle with a single text entry. The tests compare separate calls with each other, so the
// writer has to produce the same bytes for the same entries.
std::vector<uint8_t> Bundle() {
  engine::BundleWriter writer;
  (void)writer.Add("vrm_a_0001.prefab", "model");
  return writer.Write();
}

// For input that is expected to encrypt: the result is read without a check.
std::vector<uint8_t> Encrypted(const std::vector<uint8_t>& plain, const std::string& key) {
  return AssetCryptoUtility::Encrypt(plain, key)->bytes;
}

}  // namespace

// The key given here must equal the bundle password in the settings, since LoadDownloaded is
// handed only a name and bytes. Reading the entry in upper case shows that the lookup inside a
// bundle ignores case.
TEST(CryptoDownload, DecryptsAProtectedBundleInMemory) {
  engine::Debug::Capture log;
  auto loaded = Operation::LoadDownloaded("vrm_a_0001", Encrypted(Bundle(), "Rq4TnWb8sLkZ"));
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ((*loaded)->name(), "vrm_a_0001");
  EXPECT_EQ((*loaded)->ReadText("VRM_A_0001.prefab"), "model");
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

// The name is one of the protected ones, yet bytes that already form a bundle come back unchanged.
TEST(CryptoDownload, APlainBundleIsTakenAsItIs) {
  auto plain = Operation::DecryptDownloaded("vrm_a_0001", Bundle());
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, Bundle());
}

// Success replaces the caller's bytes with the plain bundle; failure empties them, so that no
// undecrypted data is left to be used by mistake.
TEST(CryptoDownload, InPlaceFormForTheBundleManager) {
  std::vector<uint8_t> bytes = Encrypted(Bundle(), "Rq4TnWb8sLkZ");
  auto decrypted = Operation::DecryptDownloadedInPlace("vrm_a_0001", bytes);
  ASSERT_TRUE(decrypted) << decrypted.error();
  EXPECT_EQ(bytes, Bundle());
  engine::Debug::Capture log;
  bytes = {1, 2, 3};
  auto refused = Operation::DecryptDownloadedInPlace("vrm_a_0001", bytes);
  EXPECT_FALSE(refused);
  EXPECT_TRUE(bytes.empty());
  // rfind with position 0 matches only at the start, which makes this a prefix test.
  EXPECT_EQ(refused.error().rfind("Invalid bundle: vrm_a_0001, ", 0), 0u) << refused.error();
}

TEST(CryptoDownload, FollowsTheBundlePasswordSetting) {
  engine::Debug::Capture log;
  // A copy, not a reference: a reference would follow the assignment below and lose the old value.
  std::string saved = engine::Settings::Current().bundlePassword;
  engine::Settings::Current().bundlePassword = "another-secret";
  auto loaded = Operation::LoadDownloaded("vrm_a_0001", Encrypted(Bundle(), "another-secret"));
  auto withOld = Operation::LoadDownloaded("vrm_a_0001", Encrypted(Bundle(), saved));
  // The settings are shared by the whole process, and other tests rely on the original password,
  // so it is put back before the results are checked.
  engine::Settings::Current().bundlePassword = saved;
  EXPECT_TRUE(loaded) << loaded.error();
  EXPECT_FALSE(withOld);
}

TEST(CryptoDownload, BadDownloadsAreInvalidBundleErrors) {
  auto good = Encrypted(Bundle(), "Rq4TnWb8sLkZ");
  auto truncated = good;
  // Cuts off the end only; the length field still states the full payload and now points past the
  // data.
  truncated.resize(truncated.size() - 16);
  auto damagedTable = Bundle();
  damagedTable[12] = 0xff;  // entry count
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"wrong password", Encrypted(Bundle(), "not-the-key"), "Invalid bundle: vrm_a_0001, "},
      {"length field beyond the data", truncated, "Invalid bundle: vrm_a_0001, payload length"},
      {"not a bundle inside", Encrypted({'h', 'e', 'l', 'l', 'o'}, "Rq4TnWb8sLkZ"), "Invalid bundle: vrm_a_0001, 5"},
      {"too short", {1, 2, 3}, "Invalid bundle: vrm_a_0001, encrypted data too short"},
      {"nothing", {}, "Invalid bundle: vrm_a_0001, "},
  };
  for (const Case& c : cases) {
    // A fresh capture per case, so an error logged by an earlier case cannot satisfy the checks of
    // this one.
    engine::Debug::Capture log;
    auto loaded = Operation::LoadDownloaded("vrm_a_0001", c.bytes);
    EXPECT_FALSE(loaded) << c.what;
    EXPECT_EQ(loaded.error().rfind(c.error, 0), 0u) << c.what << ": " << loaded.error();
    EXPECT_TRUE(log.ContainsError("Invalid bundle: vrm_a_0001, ")) << c.what;
    EXPECT_FALSE(log.Contains("Rq4TnWb8sLkZ")) << "secrets are never logged";
  }
  // A container that decrypts with the right signature but a broken table fails when it is opened.
  auto loaded = Operation::LoadDownloaded("vrm_a_0001", Encrypted(damagedTable, "Rq4TnWb8sLkZ"));
  EXPECT_FALSE(loaded);
  // Searched anywhere in the text, as the reason comes from opening the bundle and not from
  // decrypting it.
  EXPECT_NE(loaded.error().find("entry count"), std::string::npos) << loaded.error();
}
