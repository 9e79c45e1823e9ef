// avatar-bundle on content folders made in the test: pack, list, check, and broken catalogues.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "assets/AssetCryptoUtility.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "tests/support/TempFolder.h"
#include "tools/avatar-bundle/BundleTool.h"
#include "tools/avatar-bundle/CatalogueChecker.h"

using namespace avs;
namespace fs = std::filesystem;

namespace {

// Each test starts from a small content folder, src, which Pack turns into out/Android. Its three
// bundles are linked: vrm_a_0001 depends on hair_f_0001 and common, hair_f_0001 on common.
// .DS_Store and README.txt are there to be left out, and mixed-case names to be lowercased. Tests
// then damage the source or the packed files and look for the message in the log.
class BundleToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    fs::remove_all(dir_);  // the cases below set up again for each case
    Write("src/common/AvatarCommonAsset.prefab", "common asset");
    Write("src/common/.DS_Store", "skipped");
    Write("src/hair_f_0001/hair_f_0001.prefab", "hair");
    Write("src/hair_f_0001/Textures/Hair.png", "png bytes");
    Write("src/hair_f_0001/bundle.json", R"({"dependencies": ["common"]})");
    Write("src/vrm_a_0001/vrm_a_0001.prefab", std::string(1000, 'v'));
    Write("src/vrm_a_0001/bundle.json", R"({"dependencies": ["hair_f_0001", "common"]})");
    Write("src/README.txt", "not a bundle");
  }

  fs::path Path(const std::string& name) const { return dir_ / name; }
  // Makes the parent folders first, so one call can add a new bundle folder and SetUp can start
  // from a removed dir_.
  void Write(const std::string& name, std::string_view text) const {
    fs::create_directories(Path(name).parent_path());
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Replaces the file's whole content; unlike Write it makes no folders, so the target folder must
  // exist already.
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // out gets what the command prints; errors go to the log, so tests read them through a Debug
  // capture.
  int Run(std::vector<std::string> args, std::string* out = nullptr) {
    std::ostringstream stream;
    int status = BundleTool::Main(args, stream);
    if (out) *out = stream.str();
    return status;
  }
  int Pack(const std::string& dest = "out") { return Run({"pack", Path("src").string(), Path(dest).string()}); }
  // Runs check and returns its error lines.
  std::string CheckErrors(int expectedStatus) {
    engine::Debug::Capture log;
    EXPECT_EQ(Run({"check", Path("out").string()}), expectedStatus);
    std::string errors;
    for (const auto& line : log.lines())
      if (line.type == engine::LogType::Error) errors += line.text + "\n";
    return errors;
  }

  engine::Debug::Capture quiet_;
  avs::testing::TempFolder temp_{"bundle-tool"};
  fs::path dir_;
};

}  // namespace

TEST_F(BundleToolTest, PacksAServableCatalogue) {
  engine::Debug::Capture log;
  ASSERT_EQ(Pack(), 0);
  EXPECT_TRUE(log.Contains("vrm_a_0001: 1 entry, 1000 bytes of content"));
  std::vector<std::string> files;
  for (const auto& f : fs::directory_iterator(Path("out/Android"))) files.push_back(f.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Android", "common", "hair_f_0001", "vrm_a_0001"}));

  auto read = engine::BundleManifest::ReadBundleBytes(Read("out/Android/Android"));
  ASSERT_TRUE(read) << read.error();
  const engine::BundleManifest& manifest = *read;
  ASSERT_EQ(manifest.bundles.size(), 3u);
  const auto* vrm = manifest.Find("vrm_a_0001");
  ASSERT_TRUE(vrm);
  EXPECT_EQ(vrm->dependencies, (std::vector<std::string>{"common", "hair_f_0001"}));
  const auto file = Read("out/Android/vrm_a_0001");
  // Size and hash describe the file as stored, which for this bundle means the encrypted bytes,
  // not the 1000 bytes of content.
  EXPECT_EQ(vrm->size, file.size());
  EXPECT_EQ(vrm->hash, engine::BundleManifest::HashOf(file));

  // The protected bundle is stored encrypted and opens after decryption; the others are plain.
  EXPECT_FALSE(AssetCryptoUtility::ValidateBundleFile(file));
  auto plain = AssetCryptoUtility::Decrypt(file, AssetCryptoUtility::BundlePasswordKey());
  ASSERT_TRUE(plain.ok());
  auto bundle = engine::AssetBundle::Open("vrm_a_0001", plain->bytes);
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ((*bundle)->ReadText("vrm_a_0001.prefab"), std::string(1000, 'v'));
  EXPECT_TRUE(AssetCryptoUtility::ValidateBundleFile(Read("out/Android/hair_f_0001")));

  EXPECT_EQ(CheckErrors(0), "");
  EXPECT_TRUE(CatalogueChecker::Check(Path("out/Android")).ok());
}

TEST_F(BundleToolTest, PackingTwiceGivesTheSameBytes) {
  ASSERT_EQ(Pack("one"), 0);
  ASSERT_EQ(Pack("two"), 0);
  // vrm_a_0001 is among them, so encrypting the same content must give the same bytes too: a
  // random salt or a time stamp in any output would fail here.
  for (const char* name : {"Android", "common", "hair_f_0001", "vrm_a_0001"}) {
    EXPECT_EQ(Read(std::string("one/Android/") + name), Read(std::string("two/Android/") + name)) << name;
  }
}

TEST_F(BundleToolTest, ListsEntriesOfPlainAndProtectedBundles) {
  ASSERT_EQ(Pack(), 0);
  std::string out;
  ASSERT_EQ(Run({"list", Path("out/Android/hair_f_0001").string()}, &out), 0);
  // One line per entry: lowercased name, tab, size in bytes. The text "hair" is 4 bytes and "png
  // bytes" is 9; bundle.json supplies the dependencies and is not listed.
  EXPECT_EQ(out, "hair_f_0001.prefab\t4\ntextures/hair.png\t9\n");
  ASSERT_EQ(Run({"list", Path("out/Android/vrm_a_0001").string()}, &out), 0);
  EXPECT_EQ(out, "vrm_a_0001.prefab\t1000\n");

  // Under another bundle password the protected bundle does not open.
  Write("settings.json", R"({"bundlePassword": "another"})");
  // --settings changes the settings of the whole process, so the password is saved and put back
  // right after the run, before the expectations; otherwise later tests would use the wrong one.
  std::string saved = engine::Settings::Current().bundlePassword;
  engine::Debug::Capture log;
  int status = Run({"--settings", Path("settings.json").string(), "list", Path("out/Android/vrm_a_0001").string()});
  engine::Settings::Current().bundlePassword = saved;
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(log.ContainsError("Invalid bundle: vrm_a_0001"));
}

TEST_F(BundleToolTest, CheckFindsBrokenCatalogues) {
  ASSERT_EQ(Pack(), 0);
  // The good bytes are kept in memory: hair is written back after the damage to it, and manifest
  // is the base of each manifest edit below.
  const auto hair = Read("out/Android/hair_f_0001");
  const auto manifest = Read("out/Android/Android");

  // A changed byte: the hash no longer matches.
  auto changed = hair;
  // Flipping one bit leaves the size as it was, so the hash is what gives the change away.
  changed.back() ^= 1;
  WriteBytes("out/Android/hair_f_0001", changed);
  EXPECT_NE(CheckErrors(1).find("bundle \"hair_f_0001\": hash"), std::string::npos);

  // A truncated bundle: size, hash and the container itself fail.
  WriteBytes("out/Android/hair_f_0001", std::vector<uint8_t>(hair.begin(), hair.begin() + 40));
  // One run must report both the wrong size and the broken container, so the check may not stop at
  // the first problem of a bundle.
  std::string errors = CheckErrors(1);
  EXPECT_NE(errors.find("size 40, the manifest says"), std::string::npos) << errors;
  EXPECT_NE(errors.find("truncated"), std::string::npos) << errors;

  // A missing file.
  fs::remove(Path("out/Android/hair_f_0001"));
  EXPECT_NE(CheckErrors(1).find("file missing"), std::string::npos);
  WriteBytes("out/Android/hair_f_0001", hair);
  // A passing check here shows that the errors below come from the manifest edits and not from
  // leftover damage.
  EXPECT_EQ(CheckErrors(0), "");

  // A manifest naming a dependency that is not in the catalogue.
  auto read = engine::BundleManifest::ReadBundleBytes(manifest);
  ASSERT_TRUE(read);
  engine::BundleManifest m = *read;
  auto common = *m.Find("common");
  common.dependencies = {"shaders"};
  m.Set(common);
  WriteBytes("out/Android/Android", m.WriteBundle());
  EXPECT_NE(CheckErrors(1).find("bundle \"common\" depends on \"shaders\", which is not listed"), std::string::npos);

  // A protected bundle stored plain.
  read = engine::BundleManifest::ReadBundleBytes(manifest);
  ASSERT_TRUE(read);
  // Starting again from the saved manifest drops the shaders dependency of the case before.
  m = *read;
  auto vrm = *m.Find("vrm_a_0001");
  auto plainVrm = AssetCryptoUtility::Decrypt(Read("out/Android/vrm_a_0001"), AssetCryptoUtility::BundlePasswordKey());
  WriteBytes("out/Android/vrm_a_0001", plainVrm->bytes);
  // Hash and size are brought in line with the plain file; otherwise the mismatch would add errors
  // of its own.
  vrm.hash = engine::BundleManifest::HashOf(plainVrm->bytes);
  vrm.size = plainVrm->bytes.size();
  m.Set(vrm);
  WriteBytes("out/Android/Android", m.WriteBundle());
  EXPECT_NE(CheckErrors(1).find("protected but stored plain"), std::string::npos);

  // No manifest at all, or a damaged one.
  WriteBytes("out/Android/Android", {1, 2, 3});
  EXPECT_NE(CheckErrors(1).find("wrong signature"), std::string::npos);
  fs::remove(Path("out/Android/Android"));
  EXPECT_NE(CheckErrors(1).find("no manifest bundle"), std::string::npos);
}

TEST_F(BundleToolTest, PackTakesLinksThatStayInsideTheBundle) {
  // The link's target lies in the same bundle folder, so it is packed as an entry under the link's
  // own name.
  fs::create_symlink(Path("src/hair_f_0001/hair_f_0001.prefab"), Path("src/hair_f_0001/alias.prefab"));
  ASSERT_EQ(Pack(), 0);
  std::string out;
  ASSERT_EQ(Run({"list", Path("out/Android/hair_f_0001").string()}, &out), 0);
  EXPECT_NE(out.find("alias.prefab"), std::string::npos) << out;
}

TEST_F(BundleToolTest, PackRefusesBadContent) {
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* error;
  };
  // In the cycle case common gets a dependency on vrm_a_0001, which already depends on common. The
  // colliding names both lowercase to avatarcommonasset.prefab. The nested description opens
  // 100000 arrays, which must end in an ordinary error and not in an exhausted stack.
  const Case cases[] = {
      {"missing dependency", [&] { Write("src/common/bundle.json", R"({"dependencies": ["shaders"]})"); },
       "depends on \"shaders\", which is not listed"},
      {"dependency cycle", [&] { Write("src/common/bundle.json", R"({"dependencies": ["vrm_a_0001"]})"); }, "cycle"},
      {"unknown description key", [&] { Write("src/common/bundle.json", R"({"dependancies": []})"); }, "unknown key"},
      {"bad folder name", [&] { Write("src/Hair_F_0002/a.prefab", "x"); }, "not a valid bundle name"},
      {"entry names colliding", [&] { Write("src/common/avatarcommonasset.PREFAB", "x"); }, "names ignore case"},
      {"deeply nested description",
       [&] { Write("src/common/bundle.json", "{\"dependencies\": [" + std::string(100000, '[') + "]}"); },
       "exceeds the depth limit"},
      {"file link leaving the folder", [&] { fs::create_symlink("/etc/hostname", Path("src/common/host.txt")); },
       "symbolic link leaves the bundle folder"},
      {"file link to another bundle's folder",
       [&] { fs::create_symlink(Path("src/vrm_a_0001/vrm_a_0001.prefab"), Path("src/common/copy.prefab")); },
       "symbolic link leaves the bundle folder"},
      {"bundle folder link leaving the content",
       [&] { fs::create_directory_symlink("/etc", Path("src/etc")); }, "symbolic link leaves the content folder"},
  };
  for (const Case& c : cases) {
    // Clears dir_ with the previous case's change and output, so each case fails for its own
    // reason and the manifest check below cannot see an old file.
    SetUp();
    c.make();
    engine::Debug::Capture log;
    EXPECT_EQ(Pack(), 1) << c.what;
    EXPECT_TRUE(log.ContainsError(c.error)) << c.what;
    EXPECT_FALSE(fs::exists(Path("out/Android/Android"))) << c.what;
  }
  engine::Debug::Capture log;
  // Status 2 is for a wrong command line (a missing destination, an unknown command), 1 for a
  // valid command that fails.
  EXPECT_EQ(Run({"pack", Path("src").string()}), 2);
  EXPECT_EQ(Run({"frobnicate"}), 2);
  EXPECT_EQ(Run({"list", Path("nothing").string()}), 1);
}
