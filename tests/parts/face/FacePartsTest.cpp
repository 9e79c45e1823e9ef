// Head and face parts through the shape shifter: meshes, index tables, face shapes, textures and
// material overrides.
#include "engine/render/Material.h"
#include "engine/render/ShaderRegistry.h"
#include "engine/render/Texture2D.h"
#include "parts/blendshapes/AvatarShapeShifter.h"
#include "parts/face/PartsEyes.h"
#include "parts/face/PartsFacePaint.h"
#include "parts/face/PartsHead.h"
#include "parts/face/PartsNose.h"
#include "tests/parts/PartsFixture.h"

namespace avs::testing {
namespace {

const std::string kHead = "root/hips/spine/spine_1/spine_2/neck/head";
// Frames after which the sample avatar's face shapes, eased in at their authored speed, have
// reached their targets.
constexpr int kSettled = 600;

// SetUp gives each test its own avatar. Tests build a part with Head or MakePart, equip it, and
// then read the result from the avatar's renderers, never from the part itself.
class FacePartsTest : public PartsFixture {
 protected:
  void SetUp() override { MakeAvatar(); }
  AvatarHead& head() { return *avatar->shapeShifter->head; }

  // A head part whose face mesh has `shapes` and whose mixture sets `mix`.
  std::shared_ptr<engine::Prefab> Head(const std::string& name, std::vector<std::string> shapes,
                                       std::vector<BlendShapeTargetValuePair> mix) {
    auto part = MakePart(name);
    // The mesh is bound to the head bone by its path, and the path is what lets the copied mesh
    // find the same bone in the avatar's own skeleton.
    auto& face = AddRenderer(*part->root(), "mesh_face", part->root()->transform(), {kHead}, shapes, "Avatar/Skin");
    auto& h = part->root()->AddComponent<PartsHead>();
    h.meshReplaceTargets = {&face.gameObject()};
    h.mixture = {name, std::move(mix)};
    // The index in a tuple is the shape's position in `shapes`, so the same key gets another index
    // when the list is reordered. The test with two heads depends on this.
    std::vector<BlendShapeTuple> tuples;
    for (size_t i = 0; i < shapes.size(); ++i) tuples.push_back({shapes[i], int(i), shapes[i]});
    h.blendShapeTargets = {{&face, tuples}};
    return part;
  }
  // Looks the index up by name on the mesh the renderer holds now, so the answer stays right after
  // a part has brought a mesh with another shape order.
  float Weight(const std::string& renderer, const std::string& shape) {
    auto& r = Renderer(renderer);
    return r.GetBlendShapeWeight(r.sharedMesh->GetBlendShapeIndex(shape));
  }
  std::shared_ptr<engine::Texture2D> Texture(const std::string& name) {
    auto t = std::make_shared<engine::Texture2D>();
    t->name = name;
    return t;
  }
};

TEST_F(FacePartsTest, AHeadBringsItsMeshAndEasesItsFaceShapeInAMissingShapeKeepsItsWeight) {
  Put(Head("head_f_0002_01", {"Face.Fat", "Face.Long"}, {{"Fat", 0.5f}, {"Long", 1.0f}}));
  Frames(2);
  // A mixture value of 0.5 means a renderer weight of 50. After two frames the weight has to lie
  // strictly between the start and that target, which shows that it is eased and not set at once.
  EXPECT_GT(Weight("mesh_face", "Face.Fat"), 0);  // on its way
  EXPECT_LT(Weight("mesh_face", "Face.Fat"), 50);
  Frames(kSettled);
  EXPECT_NEAR(Weight("mesh_face", "Face.Fat"), 50, 0.01f);
  EXPECT_NEAR(Weight("mesh_face", "Face.Long"), 100, 0.01f);
  // A head whose mesh lists the shapes the other way round, and whose mixture has no "Long".
  auto next = Head("head_f_0001_01", {"Face.Long", "Face.Fat"}, {{"Fat", 0.2f}});
  Put(next);
  // The avatar's renderer shares the part's mesh object; the comparison is by pointer, so an equal
  // copy would not pass.
  EXPECT_EQ(Renderer("mesh_face").sharedMesh, next->root()->transform().Find("mesh_face")->gameObject()
                                                  .GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh);
  Frames(kSettled);
  // "Fat" moves from 50 to the new 0.2, which is 20. "Long" is not in the new mixture, so its 100
  // has to survive even though its index went from 1 to 0; carrying weights over by index would
  // mix the two up.
  EXPECT_NEAR(Weight("mesh_face", "Face.Fat"), 20, 0.01f);
  EXPECT_NEAR(Weight("mesh_face", "Face.Long"), 100, 0.01f);
  // The copied mesh is bound to the avatar's own bones.
  EXPECT_EQ(Renderer("mesh_face").bones[0].get(), avatar->transform().Find(kHead));
}

TEST_F(FacePartsTest, AMissingKeyLeavesAnEmptyEntryInTheAddressOrder) {
  // The mouth starts with a tuple of its own, so that a bag left alone can be told from one that
  // was cleared.
  std::vector<BlendShapeBag> targets = {{&Renderer("mesh_face"), {}}, {&Renderer("mesh_mouth"), {{"kept", 3, "kept"}}}};
  auto part = MakePart("head");
  auto& face = AddRenderer(*part->root(), "mesh_face", part->root()->transform(), {kHead});
  // "Face.Long" is in the address book and has to land in the book's slot for it, still carrying
  // the part's index 7. "Face.Other" must leave no trace, since every other slot is expected to be
  // empty.
  const std::vector<BlendShapeBag> bags = {{&face, {{"Face.Long", 7, "x.Face.Long"}, {"Face.Other", 2, "o"}}}};
  const BlendShapeAddressBook& book = *head().preset.heads;
  // The update succeeds although keys are missing: a missing key is logged and leaves an empty
  // tuple, which keeps the positions in step with the book.
  EXPECT_TRUE(AvatarShapeShifter::UpdateBlendShapeTargets({&book}, bags, targets));
  ASSERT_EQ(targets[0].tuples.size(), book.addresses.size());
  EXPECT_TRUE(targets[0].tuples[0].empty());  // "Face.Fat" comes first in the book
  for (size_t i = 0; i < book.addresses.size(); ++i)
    if (book.addresses[i].key == "Face.Long")
      EXPECT_EQ(targets[0].tuples[i].index, 7);
    else
      EXPECT_TRUE(targets[0].tuples[i].empty()) << book.addresses[i].key;
  EXPECT_TRUE(log.ContainsError("key not found: Face.Fat"));
  ASSERT_EQ(targets[1].tuples.size(), 1u);  // no part bag for the mouth: unchanged
  EXPECT_EQ(targets[1].tuples[0].key, "kept");
}

TEST_F(FacePartsTest, AMixtureTargetWithoutAnAddressIsSkippedAndReportedOnce) {
  Put(Head("head_a", {"Face.Fat"}, {{"Fat", 1.0f}, {"Wide", 1.0f}}));
  Put(Head("head_b", {"Face.Fat"}, {{"Fat", 0.0f}, {"Wide", 1.0f}}));
  size_t reports = 0;
  // The log is not cleared between the two heads, so a report made once per head would give 2
  // here.
  for (const auto& line : log.lines()) reports += line.text.find("\"Wide\"") != std::string::npos;
  EXPECT_EQ(reports, 1u);
}

TEST_F(FacePartsTest, NoseAndFacePaintTexturesArriveWithTheRefreshAndANoseWithoutTextureClearsIt) {
  auto nose = MakePart("nose_f_0001_01");
  auto tex = Texture("nose_tex");
  // The nose fills `main` and the face paint fills `sub`; on the face material they arrive as
  // _NoseTex and _SubTex.
  nose->root()->AddComponent<PartsNose>().main.texture = tex;
  auto paint = MakePart("facepaint_f_0001_01");
  auto paintTex = Texture("paint_tex");
  paint->root()->AddComponent<PartsFacePaint>().sub.texture = paintTex;

  // Between the replacement and the refresh the face material is unchanged.
  avatar->shapeShifter->ReplaceParts(*paint->root()->GetComponent<PartsFacePaint>());
  EXPECT_EQ(Renderer("mesh_face").sharedMaterials[0]->GetTexture("_SubTex"), nullptr);
  // ReplaceParts alone only records the change. The texture is written to the material by this
  // refresh, so code that replaces parts directly has to call it as well.
  avatar->shapeShifter->OnUpdateParts(nullptr);
  EXPECT_EQ(Renderer("mesh_face").sharedMaterials[0]->GetTexture("_SubTex"), paintTex);

  Put(nose);
  auto* material = Renderer("mesh_face").sharedMaterials[0].get();
  EXPECT_EQ(material->GetTexture("_NoseTex"), tex);
  EXPECT_TRUE(Renderer("mesh_face").OwnsMaterial(material));  // the renderer's own copy

  auto bare = MakePart("nose_f_0002_01");
  // This nose has no texture set. The null has to be written over the previous nose's texture, or
  // the old one would stay on the face.
  bare->root()->AddComponent<PartsNose>();
  Put(bare);
  EXPECT_EQ(Renderer("mesh_face").sharedMaterials[0]->GetTexture("_NoseTex"), nullptr);
}

TEST_F(FacePartsTest, EyesOverridesComeBackOnTheNextHeadsMaterialsAndBadSlotsAreSkipped) {
  auto eyes = MakePart("eye_f_0001_01");
  auto& eyeMesh = AddRenderer(*eyes->root(), "mesh_BlendShapeEye", eyes->root()->transform(), {kHead});
  auto& e = eyes->root()->AddComponent<PartsEyes>();
  e.meshReplaceTargets = {&eyeMesh.gameObject()};
  auto lash = std::make_shared<engine::Material>(engine::ShaderRegistry::Get("Avatar/Skin"));
  lash->name = "lash";
  // The first entry can be applied. The second names a slot past the end and the third a renderer
  // that does not exist; neither may stop the first or cause a failure.
  e.overrideMaterials = {{"mesh_face", 0, lash}, {"mesh_face", 4, lash}, {"no_such_renderer", 0, lash}};
  Put(eyes);
  // (The palette then gives the renderer its own copy of whatever material it holds.)
  EXPECT_EQ(Renderer("mesh_face").sharedMaterials[0]->name, "lash");
  auto headPart = Head("head_f_0001_01", {"Face.Fat"}, {});
  headPart->root()->transform().Find("mesh_face")->gameObject().GetComponent<engine::SkinnedMeshRenderer>()
      ->sharedMaterials[0]->name = "head_skin";
  // Called without the refresh that follows a replacement, so the renderer still holds the
  // override itself and slot 0 can be compared with `lash` by pointer instead of by name.
  avatar->shapeShifter->ReplaceParts(*headPart->root()->GetComponent<PartsHead>());
  // The head's own material came with its mesh, and the eyes' override went straight back on it.
  const auto& slot = Renderer("mesh_face").sharedMaterials;
  ASSERT_EQ(slot.size(), 1u);
  EXPECT_EQ(slot[0], lash);
  EXPECT_TRUE(log.Contains("has no material slot 4"));
}

TEST_F(FacePartsTest, AuthoringDefaultsFillAPartFromItsTemplate) {
  // The mixture name is built from the object name: head_f_0002_01 gives f, 0002 and the last
  // number widened to four digits, 0001. A last piece that is no number, like xx, becomes 0000. A
  // bare "head" leaves the first two pieces empty, so only the underscores and 0000 remain.
  struct Name {
    std::string object, mixture;
  } names[] = {{"head_f_0002_01", "f_0002_0001"}, {"head_m_0010_xx", "m_0010_0000"}, {"head", "__0000"}};
  for (const Name& n : names) {
    auto part = MakePart(n.object);
    auto& head = part->root()->AddComponent<PartsHead>();
    head.Reset();
    EXPECT_EQ(head.mixture.name, n.mixture);
    ASSERT_EQ(head.mixture.mix.size(), 7u);
    EXPECT_EQ(head.mixture.mix[2].target, "Ebge");
  }
  auto eyes = MakePart("eye_f_0001_01");
  AddRenderer(*eyes->root(), "mesh_BlendShapeEye", eyes->root()->transform(), {kHead},
              {"blendShape.Eye_R_Close", "eye.Happy", "eye.Sad", "eye.L_Close"});
  auto& e = eyes->root()->AddComponent<PartsEyes>();
  e.Reset();
  ASSERT_EQ(e.blendShapeTargets.size(), 1u);
  std::vector<std::pair<std::string, int>> tuples;
  for (const auto& t : e.blendShapeTargets[0].tuples) tuples.emplace_back(t.key, t.index);
  // The tuples follow the template's order and not the mesh's: eye.Sad is the third shape, hence
  // 2, and eye.L_Close the fourth, hence 3. No shape was matched for Eye.Right, so it keeps its
  // place with index -1 and an error is logged.
  EXPECT_EQ(tuples, (std::vector<std::pair<std::string, int>>{{"Eye.Sad", 2}, {"Eye.Happy", 1}, {"Eye.Right", -1}, {"Eye.Left", 3}}));
  EXPECT_TRUE(log.ContainsError("blend shape not found: eye_f_0001_01 >> Eye.Right"));
  // Reset picks the part's root object as the replace target, not the mesh object below it.
  EXPECT_EQ(e.meshReplaceTargets[0].get(), eyes->root());
  ASSERT_EQ(e.overrideMaterials.size(), 1u);
  EXPECT_EQ(e.overrideMaterials[0].name, "mesh_mouth");
}

}  // namespace
}  // namespace avs::testing
