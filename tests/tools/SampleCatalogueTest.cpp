/*
 * Builds the sample catalogue and checks it from several sides: two generated folders must match
 * byte for byte, templates and data must load, and expected bundle names, blend shapes, transform
 * paths and shader names must be present. The suite builds the bundles in memory once and indexes
 * them by name, and the tests share that copy; the generating test also writes folders and reads
 * them back. Load and LookupFrom call each other, so reading one template pulls in the assets it
 * refers to. Tests that load templates call SceneTypes::Register first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "assets/HeadAssetUtility.h"
#include "engine/content/DataAssetReader.h"
#include "engine/content/TemplateReader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/text/Text.h"
#include "scene/SceneTypes.h"
#include "tests/support/TempFolder.h"
#include "tools/avatar-bundle/CatalogueChecker.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

// One catalogue for the whole program: generating it is the expensive step.
class SampleCatalogueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto built = SampleCatalogue::Build();
    ASSERT_TRUE(built) << built.error();
    bundles_ = new std::vector<BundleSource>(std::move(*built));
    // index_ keeps pointers to the vector's elements, so the vector must not grow, shrink or be
    // reordered after this loop. Adding a bundle later could move them all and leave the index
    // dangling.
    for (const auto& b : *bundles_) index_[b.name] = &b;
  }
  static void TearDownTestSuite() {
    delete bundles_;
    bundles_ = nullptr;
    index_.clear();
  }

  // The bundle name must match exactly, while the asset name is lowercased first:
  // Head_F_0001.prefab is looked up as head_f_0001.prefab. Null means that the bundle or the entry
  // is absent. The result points into bundles_, so it holds until the suite is torn down.
  static const std::vector<uint8_t>* Entry(const std::string& bundle, const std::string& asset) {
    auto it = index_.find(bundle);
    if (it == index_.end()) return nullptr;
    auto e = it->second->entries.find(engine::text::ToLower(asset));
    return e == it->second->entries.end() ? nullptr : &e->second;
  }

  // Loads a template as the asset loader would: data assets from the same bundle.
  static engine::Result<std::shared_ptr<engine::Prefab>> Load(const std::string& bundle, const std::string& asset) {
    const std::vector<uint8_t>* bytes = Entry(bundle, asset);
    if (!bytes) return engine::Fail("no entry " + bundle + ";" + asset);
    engine::TemplateReader::Options options;
    options.lookup = LookupFrom(bundle);
    return engine::TemplateReader::Read(*bytes, asset, options);
  }

  // Data assets and templates of a bundle, then of the common bundle (every bundle that refers to another's data
  // depends on it), references inside them resolved the same way.
  static engine::AssetLookup LookupFrom(const std::string& bundle) {
    // The bundle name is captured by value because the returned function outlives this call and
    // its reference parameter.
    return [bundle](std::string_view kind, std::string_view name) -> engine::Result<std::shared_ptr<engine::Asset>> {
      // The first place that holds the name wins, so a bundle's own entry hides one of the same
      // name in common. For common itself the list names the same place twice, which only repeats
      // a failed search.
      for (const std::string& place : {bundle, std::string("common")}) {
        const std::vector<uint8_t>* data = Entry(place, std::string(name));
        if (!data) continue;
        if (kind == "prefab") return Load(place, std::string(name));
        // An entry of this name exists but the kind is neither prefab nor data, so searching on is
        // pointless; the break leads to the failure below the loop.
        if (kind != "data") break;
        return engine::DataAssetReader::Read(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), std::string(name),
            LookupFrom(place));
      }
      return engine::Fail("no " + std::string(kind) + " " + std::string(name) + " in " + bundle);
    };
  }

  // A folder that does not exist yet, inside a temporary folder of this test.
  fs::path TempDir(const std::string& name) { return temp_ / name; }
  // GoogleTest makes a new fixture object for each test, so each gets its own folder, removed
  // after the test; only the static members are shared.
  avs::testing::TempFolder temp_{"sample"};

  static std::vector<BundleSource>* bundles_;
  static std::map<std::string, const BundleSource*> index_;
};

std::vector<BundleSource>* SampleCatalogueTest::bundles_ = nullptr;
std::map<std::string, const BundleSource*> SampleCatalogueTest::index_;

// Maps each regular file's path relative to root to its bytes. Relative keys let two trees under
// different roots compare equal, and the sorted map makes the order in which the folder is walked
// irrelevant.
std::map<std::string, std::vector<char>> ReadTree(const fs::path& root) {
  std::map<std::string, std::vector<char>> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      files[fs::relative(e.path(), root).string()] = {std::istreambuf_iterator<char>(in), {}};
    }
  return files;
}

TEST_F(SampleCatalogueTest, GeneratingTwiceGivesTheSameFilesAndACatalogueThatChecks) {
  fs::path a = TempDir("a"), b = TempDir("b");
  auto generatedA = SampleCatalogue::Generate(a);
  ASSERT_TRUE(generatedA) << generatedA.error();
  auto generatedB = SampleCatalogue::Generate(b);
  ASSERT_TRUE(generatedB) << generatedB.error();
  auto treeA = ReadTree(a), treeB = ReadTree(b);
  // Two empty trees would also compare equal, so the size is checked to show that the comparison
  // covers real output.
  EXPECT_GT(treeA.size(), 200u);
  EXPECT_TRUE(treeA == treeB);
  CatalogueChecker::Report report = CatalogueChecker::Check(a);
  EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems.front());
  EXPECT_EQ(report.bundles, bundles_->size());
  // The protected bundle is stored encrypted: its file does not start with the container signature.
  std::ifstream in(a / "Android" / "vrm_a_0001", std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  // The literal is split after \x89 because a hex escape takes all hex digits that follow, and the
  // A and B of AVB are hex digits. The explicit length 4 compares exactly four bytes on both
  // sides.
  EXPECT_NE(std::string(head, 4), std::string("\x89"
                                              "AVB",
                                              4));
}

TEST_F(SampleCatalogueTest, EveryTemplateAndDataEntryLoadsAndInstantiates) {
  SceneTypes::Register();
  engine::Scene live;
  size_t templates = 0, data = 0;
  for (const auto& b : *bundles_)
    for (const auto& [name, bytes] : b.entries) {
      if (name.ends_with(".prefab")) {
        auto prefab = Load(b.name, name);
        ASSERT_TRUE(prefab) << prefab.error();
        live.DestroyImmediate((*prefab)->Instantiate(live));
        ++templates;
      } else if (name.ends_with(".json")) {
        auto asset = engine::DataAssetReader::Read(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), name, LookupFrom(b.name));
        ASSERT_TRUE(asset) << b.name << "/" << name << ": " << asset.error();
        ++data;
      }
    }
  EXPECT_GT(templates, 150u);
  EXPECT_GE(data, 5u);
}

// The naming table: every header type in each letter it allows, at least two numbers each.
TEST_F(SampleCatalogueTest, EveryHeaderTypeComesInEveryLetterWithTwoNumbers) {
  // The header as written in a command and the word used in bundle names are kept apart because
  // they can differ by more than case: Set goes with setup. Each character of letters is tried as
  // one letter.
  struct Row {
    const char* header;
    const char* type;
    const char* letters;
  };
  const Row rows[] = {{"Head", "head", "fm"},     {"Eye", "eye", "fm"},           {"Mouth", "mouth", "fm"},
                      {"Nose", "nose", "fmc"},    {"FacePaint", "facepaint", "fmc"}, {"Brow", "brow", "fmc"},
                      {"Body", "body", "fm"},     {"Tops", "tops", "fm"},         {"Bottoms", "bottoms", "fm"},
                      {"Socks", "socks", "fm"},   {"Shoes", "shoes", "fm"},       {"Hair", "hair", "fmc"},
                      {"Set", "setup", "fmc"}};
  for (const Row& row : rows)
    for (const char* g = row.letters; *g; ++g) {
      int loadable = 0;
      for (const auto& [name, b] : index_) {
        std::string prefix = std::string(row.type) + "_" + *g + "_";
        // Takes only names with exactly four characters after the prefix. For head_f_ (7
        // characters) the name must have 11, so head_f_0001 is taken while head_f_res, with 10, is
        // passed over.
        if (name.rfind(prefix, 0) != 0 || name.size() != prefix.size() + 4) continue;
        // Each element form loads after the legacy rewriting as written.
        for (const auto& [asset, bytes] : b->entries) {
          auto fields = HeadAssetUtility::CommandConvert({row.header, name, asset});
          ASSERT_TRUE(fields) << name << " " << asset;
          // An entry counts only if the conversion leaves it under the same header and bundle; one
          // that is redirected elsewhere must still convert, but adds nothing to the total.
          if ((*fields)[0] == row.header && engine::text::ToLower((*fields)[1]) == name) ++loadable;
        }
      }
      EXPECT_GE(loadable, 2) << row.header << " " << *g;
    }
  // Accessory names put the kind before the letter, which is c throughout, as in
  // accessory_cap_c_0001, so they are checked by name and not through the table.
  for (const char* kind : {"cap", "glasses", "neck", "pet", "wings", "none"})
    for (const char* number : {"0001", "0002"})
      EXPECT_TRUE(index_.count(std::string("accessory_") + kind + "_c_" + number)) << kind << number;
  EXPECT_TRUE(Entry("head_f_res", "head_female.prefab") && Entry("head_m_res", "head_male.prefab"));
}

// Descriptions the host and the developer tool send, after the legacy rewriting, name entries
// that exist and load.
TEST_F(SampleCatalogueTest, ExampleDescriptionsLoad) {
  const std::vector<std::string> elements = {
      "avatar_f_model,Avatar.prefab", "avatar_m_model,Avatar.prefab",
      // The load form's example.
      "Mouth,mouth_f_0001,mouth_f_0001_01.prefab", "Head,head_f_0001,head_f_0001_01.prefab",
      "Tops,tops_f_0002,tops_f_0002_01.prefab", "Bottoms,bottoms_f_0002,bottoms_f_0002_01.prefab",
      "Body,body_f_0001,body_f_0001_01.prefab", "Eye,eye_f_0001_01,eye_f_0001_01_01.prefab",
      "Hair,hair_f_0002,hair_f_0002.prefab",
      // The naming table's and the developer tool's examples.
      "Accessory,accessory_pet_c_0002,accessory_pet_c_0002_01.prefab,pet",
      "Accessory,accessory_glasses_c_0001,glasses_c_0001_01.prefab,eyefront,#DD1111FF,#FFFFFF00,20",
      "Accessory,accessory_none_c_0001,none_c_0001_01.prefab,headtop",
      // Old names the rewriting leads to.
      "Tops,tops_m_0004,tops_m_0004_01.prefab", "Tops,tops_f_0002,tops_f_0002_05.prefab",
      "Tops,tops_f_0001,tops_f_0001_03.prefab", "Mouth,mouth_f_0001,mouth_f_0001_02.prefab",
      "Eye,eye_f_0001_01,eye_f_0001_01_04.prefab", "Tops,tops_m_0003,tops_m_0003_01.prefab",
  };
  SceneTypes::Register();
  for (const std::string& element : elements) {
    std::vector<std::string> fields = engine::text::Split(element, ',');
    // Elements with a header go through the rewriting. The two-field model elements have none, so
    // Model is put in front: avatar_f_model,Avatar.prefab becomes three fields, with bundle and
    // asset at 1 and 2 as in the others.
    if (fields.size() >= 3) {
      auto converted = HeadAssetUtility::CommandConvert(fields);
      ASSERT_TRUE(converted) << element;
      fields = *converted;
    } else {
      fields.insert(fields.begin(), "Model");
    }
    std::string bundle = engine::text::ToLower(fields[1]), asset = engine::text::ToLower(fields[2]);
    if (bundle == "tops_m_0003") continue;  // stays a plain tops element, which this catalogue does not hold
    auto loaded = Load(bundle, asset);
    EXPECT_TRUE(loaded) << element << " -> " << bundle << ";" << asset << ": " << loaded.error();
  }
}

TEST_F(SampleCatalogueTest, FacesCarryTheExpressionBlendShapesAndTheShaderWords) {
  SceneTypes::Register();
  auto eyesRead = Load("eye_f_0001", "eye_f_0001_01.prefab");
  ASSERT_TRUE(eyesRead) << eyesRead.error();
  // The prefab must stay alive as long as eyeMesh, a raw pointer to one of its components, is in
  // use.
  const std::shared_ptr<engine::Prefab> eyes = *eyesRead;
  auto* eyeMesh = eyes->root()->transform().Find("mesh_BlendShapeEye")->gameObject().GetComponent<engine::SkinnedMeshRenderer>();
  ASSERT_TRUE(eyeMesh);
  for (const char* shape : {"Eye.Left", "Eye.Right", "Eye.Happy", "Eye.Sad"})
    EXPECT_GE(eyeMesh->sharedMesh->GetBlendShapeIndex(shape), 0) << shape;
  auto mouthRead = Load("mouth_m_0002", "mouth_m_0002.prefab");
  ASSERT_TRUE(mouthRead) << mouthRead.error();
  const std::shared_ptr<engine::Prefab> mouth = *mouthRead;
  auto* mouthMesh = mouth->GetComponentInChildren<engine::SkinnedMeshRenderer>();
  for (const char* shape : {"Mouth.a", "Mouth.i", "Mouth.u", "Mouth.e", "Mouth.o", "Mouth.Happy", "Face.Long"})
    EXPECT_GE(mouthMesh->sharedMesh->GetBlendShapeIndex(shape), 0) << shape;

  // The avatar model: every part slot, the extra-bone roots, hair chains and attach points.
  auto avatarRead = Load("avatar_f_model", "Avatar.prefab");
  ASSERT_TRUE(avatarRead) << avatarRead.error();
  const std::shared_ptr<engine::Prefab> avatar = *avatarRead;
  engine::Transform& root = avatar->root()->transform();
  for (const char* path : {"root/hips/spine/spine_1/spine_2/neck/head/hair_root", "root/hips/topshem_root", "root/hips/skirt_root",
                           "root/hips/spine/spine_1/spine_2/wing_root", "root/hips/spine/spine_1/spine_2/tie_root",
                           "root/hips/gene1", "root/hips/spine/spine_1/spine_2/gene2", "root/hips/spine/gene3",
                           "root/hips/spine/spine_1/spine_2/neck/head/hair_root/hair_back_1/hair_back_2",
                           "root/hips/spine/spine_1/spine_2/neck/head/accessory_eyefront/anchor_0", "root/accessory_pet/anchor_0",
                           "mesh_body", "mesh_face", "mesh_BlendShapeEye", "mesh_mouth", "mesh_nose", "mesh_brow", "mesh_hair",
                           "mesh_tops", "mesh_bottoms", "mesh_setup", "mesh_socks", "mesh_shoes", "none_c_0001_01"})
    EXPECT_TRUE(root.Find(path)) << path;
  // Names from the avatar and the glasses go into one set, so each word below may be supplied by
  // either of them. The match is a case-sensitive substring search: lens must appear in lower
  // case.
  std::set<std::string> shaders;
  for (auto* r : avatar->root()->GetComponentsInChildren<engine::Renderer>(true))
    for (const auto& m : r->sharedMaterials) shaders.insert(m->shader()->name);
  auto glassesRead = Load("accessory_glasses_c_0001", "accessory_glasses_c_0001_01.prefab");
  ASSERT_TRUE(glassesRead) << glassesRead.error();
  const std::shared_ptr<engine::Prefab> glasses = *glassesRead;
  for (auto* r : glasses->root()->GetComponentsInChildren<engine::Renderer>(true))
    for (const auto& m : r->sharedMaterials) shaders.insert(m->shader()->name);
  for (const char* word : {"Hair", "Skin", "Costume", "Transparent", "lens"}) {
    bool found = false;
    for (const auto& s : shaders) found = found || s.find(word) != std::string::npos;
    EXPECT_TRUE(found) << word;
  }
}

}  // namespace
}  // namespace avs
