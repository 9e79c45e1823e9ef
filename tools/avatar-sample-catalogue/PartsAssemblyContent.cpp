/*
 * Attaches the components that let separately built parts be put onto an avatar, finding the
 * objects they refer to by name. AvatarModel prepares the receiving side, with its mesh slots,
 * blend shape bags and bone roots, while Part and Accessory describe what one item brings to it.
 * The two sides meet through shared strings: mesh names such as "mesh_hair", blend shape keys and
 * root bone types. Meshes, bones and anchors must therefore be in the model before these methods
 * run. Most lookups tolerate a missing object by leaving an empty slot or skipping the entry.
 */
#include "tools/avatar-sample-catalogue/PartsAssemblyContent.h"

#include "avatar/Avatar.h"
#include "engine/json/JsonRecord.h"
#include "engine/springbone/SpringBone.h"
#include "engine/springbone/SpringBoneCollider.h"
#include "parts/accessories/AccessoryAvatarSelector.h"
#include "parts/accessories/AccessoryCap.h"
#include "parts/accessories/AccessoryController.h"
#include "parts/accessories/AccessoryGlasses.h"
#include "parts/accessories/AccessoryNone.h"
#include "parts/accessories/AccessoryPet.h"
#include "parts/accessories/AccessoryPoint.h"
#include "parts/accessories/AccessoryScarf.h"
#include "parts/accessories/AccessoryWings.h"
#include "parts/blendshapes/AvatarShapeShifter.h"
#include "parts/blendshapes/BlendShapeAddressBook.h"
#include "parts/face/PartsBrows.h"
#include "parts/clothes/PartsClothes.h"
#include "parts/PartsController.h"
#include "parts/face/PartsEyes.h"
#include "parts/face/PartsFacePaint.h"
#include "parts/hair/PartsHair.h"
#include "parts/hair/PartsHairOrnament.h"
#include "parts/face/PartsHead.h"
#include "parts/PartsModelSetting.h"
#include "parts/face/PartsMouth.h"
#include "parts/face/PartsNose.h"
#include "parts/clothes/PartsSetupOrTops.h"
#include "parts/body/RemovableBone.h"
#include "tools/avatar-sample-catalogue/FacePartsContent.h"

namespace avs {

namespace {

using glm::vec3;
using engine::GameObject;
using engine::SkinnedMeshRenderer;
using engine::Transform;

// These keys must match the meshes' blend shape names exactly, and the address books in
// AvatarModel repeat them. The avatar and the eye and mouth parts build their bags from the same
// arrays, so their tuples start in the same order.
const char* const kEyeKeys[] = {"Eye.Happy", "Eye.Sad", "Eye.Left", "Eye.Right"};
const char* const kMouthKeys[] = {"Mouth.Happy", "Mouth.Sad", "Mouth.a", "Mouth.i", "Mouth.u", "Mouth.e", "Mouth.o"};
// Each vowel is both the address name in the mouth-open book and, after "Mouth.", the key of its
// blend shape.
const char* const kVowels[] = {"a", "i", "u", "e", "o"};

// The first object of that name below `root` (itself included, inactive ones too).
GameObject* Find(GameObject& root, const std::string& name) {
  GameObject* found = nullptr;
  // The callback returns false once a match is held, so a later object of the same name does not
  // replace it. Visit hands out const objects; the cast gives back the mutable access that the
  // caller's `root` already had.
  root.Visit(true, [&](const GameObject& go) {
    if (go.name() == name) found = const_cast<GameObject*>(&go);
    return found == nullptr;
  });
  return found;
}

// Null when no object has the name. Callers that store the result directly thus get an empty slot
// for a mesh the model does not have.
SkinnedMeshRenderer* Skin(GameObject& root, const std::string& name) {
  GameObject* go = Find(root, name);
  return go ? go->GetComponent<SkinnedMeshRenderer>() : nullptr;
}

// A bag on `renderer` with one tuple per key, each bound to the blend shape of exactly that name.
BlendShapeBag Bag(SkinnedMeshRenderer* renderer, std::vector<std::string> keys) {
  // A key without a blend shape keeps its place in the bag, so the bag has the length and order of
  // `keys`. With a null renderer, "Eye.Happy" becomes {"Eye.Happy", -1, "unknown"}.
  BlendShapeBag bag;
  bag.skin = renderer;
  for (const auto& key : keys) {
    const int index = renderer && renderer->sharedMesh ? renderer->sharedMesh->GetBlendShapeIndex(key) : -1;
    bag.tuples.push_back({key, index, index >= 0 ? key : std::string("unknown")});
  }
  return bag;
}

std::vector<std::string> FaceShapeKeys() { return {std::begin(FacePartsContent::kFaceShapes), std::end(FacePartsContent::kFaceShapes)}; }

// "Face.Short_B" is addressed as "Short_B".
std::string FaceShapeTarget(const std::string& key) { return key.substr(key.find('.') + 1); }

// Produces the book twice: as an object that the avatar's components share, and as a JSON entry of
// the same name in the bundle. The addresses must be moved in before the entry is written, as
// Write reads them from the object.
std::shared_ptr<BlendShapeAddressBook> Book(CatalogueContent& content, const std::string& bundle, const std::string& name,
                                            std::vector<BlendShapeAddress> addresses) {
  auto book = std::make_shared<BlendShapeAddressBook>();
  book->name = name;
  book->typeName = "BlendShapeAddressBook";
  book->addresses = std::move(addresses);
  content.AddData(bundle, name,
                  {{"type", "BlendShapeAddressBook"}, {"fields", engine::json::Write(BlendShapeAddressBook::StaticType(), book.get())}});
  return book;
}

engine::SpringBoneCollider& Collider(GameObject& root, const std::string& bone, const std::string& name, const vec3& offset,
                                     float radius) {
  // Without the bone, the collider is placed on the model root, so the returned reference is valid
  // in either case.
  GameObject* at = Find(root, bone);
  GameObject& go = root.scene().CreateGameObject(name, at ? &at->transform() : &root.transform());
  auto& c = go.AddComponent<engine::SpringBoneCollider>();
  c.colliders.push_back({offset, radius});
  return c;
}

// A spring bone on every chain (a child named "..._1") directly below `copyRoot`; returns the chains'
// paths from the model root.
std::vector<std::string> SpringChains(GameObject& root, Transform& copyRoot, float stiffness, float gravity) {
  std::vector<std::string> paths;
  for (Transform* chain : copyRoot.children()) {
    const std::string& name = chain->gameObject().name();
    // The length test comes first because size() - 2 would wrap around for a shorter name.
    // "strand_1" passes; "strand_2" and "strand_11" do not, so later links of a chain get no
    // spring bone of their own when they lie directly below `copyRoot`.
    if (name.size() < 2 || name.compare(name.size() - 2, 2, "_1") != 0) continue;
    auto& bone = chain->gameObject().AddComponent<engine::SpringBone>();
    bone.stiffnessForce = stiffness;
    bone.gravityPower = gravity;
    bone.dragForce = 0.4f;
    bone.hitRadius = 0.02f;
    bone.rootBones.emplace_back(chain);
    std::string path;
    // Climbs from the chain to the model root and puts each parent's name in front, leaving the
    // root's own name out. A chain "a_1" under "hair_root" under "head" grows from "a_1" to
    // "hair_root/a_1" to "head/hair_root/a_1".
    for (Transform* t = chain; t && t != &root.transform(); t = t->parent())
      path = path.empty() ? t->gameObject().name() : t->gameObject().name() + "/" + path;
    paths.push_back(path);
  }
  return paths;
}

// The body's scale, read from the height of the hips. Offsets and radii in AvatarModel are written
// for hips at 0.88: at 0.968 the scale is 1.1 and the head collider's radius becomes 0.11 instead
// of 0.1. A model without hips counts as 1.
float SizeOf(GameObject& root) {
  GameObject* hips = Find(root, "hips");
  return hips ? hips->transform().localPosition().y / 0.88f : 1.0f;
}

}  // namespace

// Components are added in dependency order: address books before the presets that share them, and
// face, eyes, mouth, palette, hair and clothes before the shape shifter that points to them.
// References to earlier components are kept across later AddComponent calls, so this relies on
// components staying at a fixed address.
void PartsAssemblyContent::AvatarModel(CatalogueContent& content, const std::string& bundle, PartModel& m, char gender) {
  GameObject& root = m.root();
  const float s = SizeOf(root);

  // Extra-bone roots, the colliders their bones meet, and the tie root that tops and sets may hide.
  auto& parts = root.AddComponent<PartsController>();
  // Types whose bone this model lacks are left out, so the list can be shorter than the enum and
  // has to be searched by type, not by position.
  for (int type = 0; type <= int(RootBoneType::Gene3); ++type)
    if (Transform* t = root.transform().Find(RootBoneTypeUtil::GetExtraBoneName(RootBoneType(type))))
      parts.copyPointRootList.push_back({RootBoneType(type), t});
  auto& head = Collider(root, "head", "collider_head", vec3(0, 0.1f, 0) * s, 0.1f * s);
  auto& hips = Collider(root, "hips", "collider_hips", vec3(0, -0.03f, 0) * s, 0.14f * s);
  auto& legL = Collider(root, "leftUpperLeg", "collider_leftUpperLeg", vec3(0, -0.12f, 0) * s, 0.08f * s);
  auto& legR = Collider(root, "rightUpperLeg", "collider_rightUpperLeg", vec3(0, -0.12f, 0) * s, 0.08f * s);
  auto& chest = Collider(root, "spine_2", "collider_chest", vec3(0, 0.02f, 0.02f) * s, 0.13f * s);
  // A collider can serve several types: the hips one is listed for both hem and skirt, and the
  // skirt also gets the two legs. The types are those that Part gives to its spring chains.
  parts.springBoneColliders = {{RootBoneType::Hair, {&head}},
                               {RootBoneType::Hem, {&hips}},
                               {RootBoneType::Skirt, {&hips, &legL, &legR}},
                               {RootBoneType::Tie, {&chest}}};
  // A scale of zero collapses whatever hangs from the tie root. Part sets enableRemovableBone on
  // garments that have no tie root themselves.
  if (GameObject* tie = Find(root, "tie_root")) tie->AddComponent<RemovableBone>().replaceScale = vec3(0);

  // Face-control addresses.
  std::vector<BlendShapeAddress> faceShapes;
  // "Face.Short_B" becomes the address "Short_B" on "mesh_face" with the full key kept beside it.
  // Part names its head mixture entries through the same FaceShapeTarget, so a head's values and
  // these addresses agree on names.
  for (const auto& key : FaceShapeKeys()) faceShapes.push_back({FaceShapeTarget(key), "mesh_face", key, 4});
  auto faceBook = Book(content, bundle, "faceshapes.json", faceShapes);
  // An address stores the mesh object's name as text, not a pointer, so renaming
  // "mesh_BlendShapeEye" or "mesh_mouth" means changing these books as well as the lookups below.
  auto eyeEmotions = Book(content, bundle, "eyeemotions.json",
                          {{"Happy", "mesh_BlendShapeEye", "Eye.Happy", 10}, {"Sad", "mesh_BlendShapeEye", "Eye.Sad", 10}});
  auto eyeBlinks = Book(content, bundle, "eyeblinks.json",
                        {{"Left", "mesh_BlendShapeEye", "Eye.Left", 20}, {"Right", "mesh_BlendShapeEye", "Eye.Right", 20}});
  auto mouthEmotions = Book(content, bundle, "mouthemotions.json",
                            {{"Happy", "mesh_mouth", "Mouth.Happy", 8}, {"Sad", "mesh_mouth", "Mouth.Sad", 8}});
  std::vector<BlendShapeAddress> vowels;
  for (const char* v : kVowels) vowels.push_back({v, "mesh_mouth", std::string("Mouth.") + v, 12});
  auto mouthOpens = Book(content, bundle, "mouthopens.json", vowels);

  SkinnedMeshRenderer* face = Skin(root, "mesh_face");
  auto& avatarHead = root.AddComponent<AvatarHead>();
  avatarHead.preset.meshReplaceTargets = {Find(root, "mesh_face")};
  avatarHead.preset.blendShapeTargets = {Bag(face, FaceShapeKeys())};
  avatarHead.preset.heads = faceBook;
  // Nose and face paint both point to the face renderer and have no mesh slot of their own: the
  // matching parts deliver textures, as Part shows.
  avatarHead.nose = {{face, 0}};
  avatarHead.facePaint = {{face, 0}};

  auto& eyes = root.AddComponent<AvatarEyes>();
  eyes.preset.meshReplaceTargets = {Find(root, "mesh_BlendShapeEye")};
  eyes.preset.blendShapeTargets = {Bag(Skin(root, "mesh_BlendShapeEye"), {std::begin(kEyeKeys), std::end(kEyeKeys)})};
  eyes.preset.emotions = eyeEmotions;
  eyes.preset.blinks = eyeBlinks;
  eyes.blows = {{Skin(root, "mesh_brow"), "Avatar/HairBlow Transparent"}};
  // The gaze: the iris texture slides towards the camera, seen from between the eyes.
  if (GameObject* headBone = Find(root, "head")) {
    // The point is a child of the head bone, so it follows the head's movement. Its offset is
    // scaled like the colliders to stay between the eyes on bodies of other sizes.
    GameObject& eyePoint = m.scene().CreateGameObject("eye_point", &headBone->transform());
    eyePoint.transform().setLocalPosition(vec3(0, 0.07f, 0.08f) * s);
    eyes.gazer.eyePoint = &eyePoint.transform();
  }
  eyes.gazer.eyeBalls = {Skin(root, "mesh_BlendShapeEye")};
  eyes.gazer.scaler = {0.004f, 0.004f};
  eyes.gazer.speed = 8;

  auto& mouth = root.AddComponent<AvatarMouth>();
  mouth.preset.meshReplaceTargets = {Find(root, "mesh_mouth")};
  mouth.preset.blendShapeTargets = {Bag(Skin(root, "mesh_mouth"), {std::begin(kMouthKeys), std::end(kMouthKeys)})};
  mouth.preset.emotions = mouthEmotions;
  mouth.preset.opens = mouthOpens;

  auto& palette = root.AddComponent<AvatarPalette>();
  // Only the meshes present become targets, so the palette's list holds no null entries.
  for (const char* name : {"mesh_body", "mesh_face", "mesh_nose", "mesh_hair", "mesh_brow"})
    if (SkinnedMeshRenderer* r = Skin(root, name)) palette.targets.emplace_back(r);

  auto& hair = root.AddComponent<AvatarHair>();
  hair.skin = Skin(root, "mesh_hair");

  // The body renderer is the skin under every garment here, so it is not the one the clothes switch
  // off: `skin.body` stays empty.
  auto& clothes = root.AddComponent<AvatarClothes>();
  // Each slot takes the mesh that Part looks up as "mesh_" plus the garment type, so the two sets
  // of names must stay in step.
  clothes.skin.setup = Skin(root, "mesh_setup");
  clothes.skin.tops = Skin(root, "mesh_tops");
  clothes.skin.bottoms = Skin(root, "mesh_bottoms");
  clothes.skin.socks = Skin(root, "mesh_socks");
  clothes.skin.shoes = Skin(root, "mesh_shoes");
  // Only female models get bust bones, and these need a "spine_1" bone as their parent.
  if (gender == 'f') {
    GameObject* chestBone = Find(root, "spine_1");
    // The sign picks the side and mirrors the offset: at scale 1 the left bone sits at x = -0.05
    // and the right one at 0.05. Each bone has its own spring, and both springs are also gathered
    // in `busts.bones`.
    for (float x : {-1.0f, 1.0f}) {
      GameObject& bust = m.scene().CreateGameObject(x < 0 ? "leftBust" : "rightBust", &chestBone->transform());
      bust.transform().setLocalPosition(vec3(0.05f * x, 0.06f, 0.09f) * s);
      auto& spring = bust.AddComponent<engine::SpringBone>();
      spring.stiffnessForce = 2;
      spring.rootBones.emplace_back(&bust.transform());
      (x < 0 ? clothes.busts.left : clothes.busts.right) = &bust.transform();
      clothes.busts.bones.emplace_back(&spring);
    }
    // The medium preset's scale of 1 leaves the bust as built. The long dress in Part brings its
    // own presets under the same three names, so a name chosen for the avatar also exists there.
    clothes.busts.presets = {{"f_Small", vec3(0.85f), false}, {"f_Medium", vec3(1), true}, {"f_Large", vec3(1.2f), true}};
  }

  auto& shifter = root.AddComponent<AvatarShapeShifter>();
  // The shifter holds plain pointers to components of this same root, so it depends on them living
  // as long as it does.
  shifter.root = &root;
  shifter.head = &avatarHead;
  shifter.eyes = &eyes;
  shifter.mouth = &mouth;
  shifter.palette = &palette;
  shifter.clothes = &clothes;
  shifter.hair = &hair;

  auto& accessories = root.AddComponent<AccessoryController>();
  // `All` ends the range and gets no point of its own. Anchors are stored in child order, so
  // reordering the children of an accessory object changes which anchor an index means.
  for (int type = 0; type < int(AccessoryPointType::All); ++type) {
    GameObject* point = Find(root, "accessory_" + std::string(AccessoryPointName(AccessoryPointType(type))));
    if (!point) continue;
    auto& p = point->AddComponent<AccessoryPoint>();
    p.type = AccessoryPointType(type);
    for (Transform* anchor : point->transform().children()) p.anchors.emplace_back(anchor);
  }
  if (GameObject* none = Find(root, "none_c_0001_01")) none->AddComponent<AccessoryNone>();

  // The links are made only if the root already carries an Avatar; one added after this call would
  // have to be connected separately.
  if (auto* avatar = root.GetComponent<Avatar>()) {
    avatar->parts = &parts;
    avatar->shapeShifter = &shifter;
    avatar->accessory = &accessories;
  }
}

// Equips the template of one part. `type` selects the branch, and a type that none of the named
// tests match ends in the garment branch. `v` is the variation and affects only heads here, in the
// mixture's name and its values.
void PartsAssemblyContent::Part(PartModel& m, const std::string& type, const CatalogueNaming::Part& part, int v) {
  GameObject& root = m.root();
  if (type == "head") {
    auto& head = root.AddComponent<PartsHead>();
    head.mixture.name = std::string(1, part.gender) + "_" + CatalogueNaming::Number(part.number) + "_" +
                        CatalogueNaming::Number(v);
    // Every face shape gets an entry, zeros included, so all heads have mixtures of the same
    // length and order. Number 2 in variation 2 has Fat 0.8, Square 0.4 and Long 0.7; number 1 in
    // variation 1 has only Slender above zero.
    for (const auto& key : FaceShapeKeys()) {
      const std::string target = FaceShapeTarget(key);
      float value = 0;
      if (part.number == 2 && target == "Fat") value = 0.8f;
      if (part.number == 2 && target == "Square") value = 0.4f;
      if (part.number == 1 && target == "Slender") value = 0.5f;
      if (v == 2 && target == "Long") value = 0.7f;
      head.mixture.mix.push_back({target, value});
    }
    head.meshReplaceTargets = {Find(root, "mesh_face")};
    head.boneScalePresetPostfix = part.number == 2 ? "_LongNeck" : "";
    head.blendShapeTargets = {Bag(Skin(root, "mesh_face"), FaceShapeKeys())};
  } else if (type == "eye") {
    auto& eyes = root.AddComponent<PartsEyes>();
    eyes.meshReplaceTargets = {Find(root, "mesh_BlendShapeEye")};
    eyes.blendShapeTargets = {Bag(Skin(root, "mesh_BlendShapeEye"), {std::begin(kEyeKeys), std::end(kEyeKeys)})};
  } else if (type == "mouth") {
    auto& mouth = root.AddComponent<PartsMouth>();
    mouth.meshReplaceTargets = {Find(root, "mesh_mouth")};
    // The mouth mesh also takes the face shapes, so it can follow the head's form. They come after
    // the seven mouth keys, which keeps those at the same positions as in the avatar's own mouth
    // bag.
    std::vector<std::string> keys(std::begin(kMouthKeys), std::end(kMouthKeys));
    for (const auto& key : FaceShapeKeys()) keys.push_back(key);
    mouth.blendShapeTargets = {Bag(Skin(root, "mesh_mouth"), keys)};
  } else if (type == "nose") {
    auto& nose = root.AddComponent<PartsNose>();
    // The part's mesh serves as the carrier of its texture, read from the first material. The cast
    // gives null if that texture is not a Texture2D, and without a renderer or material the field
    // keeps its default. Face paint and brows work the same way with their own texture names.
    if (SkinnedMeshRenderer* r = Skin(root, "mesh_nose"); r && !r->sharedMaterials.empty())
      nose.main.texture = std::dynamic_pointer_cast<engine::Texture2D>(r->sharedMaterials[0]->GetTexture("_NoseTex"));
  } else if (type == "facepaint") {
    auto& paint = root.AddComponent<PartsFacePaint>();
    if (SkinnedMeshRenderer* r = Skin(root, "mesh_facepaint"); r && !r->sharedMaterials.empty())
      paint.sub.texture = std::dynamic_pointer_cast<engine::Texture2D>(r->sharedMaterials[0]->GetTexture("_SubTex"));
    paint.mask.name = "_MaskTex";
  } else if (type == "brow") {
    auto& brows = root.AddComponent<PartsBrows>();
    if (SkinnedMeshRenderer* r = Skin(root, "mesh_brow"); r && !r->sharedMaterials.empty())
      brows.texture = std::dynamic_pointer_cast<engine::Texture2D>(r->sharedMaterials[0]->GetTexture("_MainTex"));
  } else if (type == "hair") {
    auto& setting = root.AddComponent<PartsModelSetting>();
    setting.partsType = PartsType::Hair;
    setting.skinnedMeshRenderer = Skin(root, "mesh_hair");
    // A hair model must contain "hair_root", as both the bones to copy and the spring chains are
    // taken from it.
    GameObject* hairRoot = Find(root, "hair_root");
    setting.copyPointList = {{RootBoneType::Hair, &hairRoot->transform()}};
    // SpringChains adds the spring bones to the template and returns where they are; the paths let
    // them be found by position in the hierarchy.
    setting.springBonePathDataList = {{RootBoneType::Hair, SpringChains(root, hairRoot->transform(), 1.2f, 0.1f)}};
    auto& hair = root.AddComponent<PartsHair>();
    hair.skin = Skin(root, "mesh_hair");
    // Ornament points are optional. Their child order matters, because a cap picks its point by
    // index: an ornament value of 1 means the second child.
    if (GameObject* points = Find(root, "hair_ornament")) {
      auto& ornament = points->AddComponent<PartsHairOrnament>();
      for (Transform* p : points->transform().children()) ornament.points.emplace_back(p);
      hair.ornament = &ornament;
    }
    hair.blowLayer = part.number == 2 ? AvatarEyes::BlowLayer::Front : AvatarEyes::BlowLayer::Default;
  } else {
    // Body is the default, so "body" and any type not listed below keep it. The clothes type is
    // not read in that case, as the body branch returns early.
    PartsType partsType = PartsType::Body;
    PartsClothes::ClothesType clothesType = PartsClothes::ClothesType::Setup;
    if (type == "tops") partsType = PartsType::Tops, clothesType = PartsClothes::ClothesType::Tops;
    if (type == "bottoms") partsType = PartsType::Bottoms, clothesType = PartsClothes::ClothesType::Bottoms;
    if (type == "setup") partsType = PartsType::Set, clothesType = PartsClothes::ClothesType::Setup;
    if (type == "socks") partsType = PartsType::Socks, clothesType = PartsClothes::ClothesType::Socks;
    if (type == "shoes") partsType = PartsType::Shoes, clothesType = PartsClothes::ClothesType::Shoes;
    auto& setting = root.AddComponent<PartsModelSetting>();
    setting.partsType = partsType;
    // A body needs only its renderer. Returning here keeps it from getting clothes components or
    // removable-bone settings.
    if (partsType == PartsType::Body) {
      setting.skinnedMeshRenderer = Skin(root, "mesh_body");
      return;
    }
    // The mesh is named after the type string, not the enum: a "setup" has parts type Set but its
    // mesh is "mesh_setup".
    setting.skinnedMeshRenderer = Skin(root, "mesh_" + type);
    struct RootOf {
      const char* name;
      RootBoneType type;
      float stiffness, gravity;
    };
    // A garment may have several of these roots or none. From hem to tie the stiffness falls from
    // 2.0 to 1.0 while gravity rises from 0.05 to 0.2, so ties hang loosest.
    for (const RootOf& r : {RootOf{"topshem_root", RootBoneType::Hem, 2.0f, 0.05f},
                            RootOf{"skirt_root", RootBoneType::Skirt, 1.5f, 0.1f},
                            RootOf{"tie_root", RootBoneType::Tie, 1.0f, 0.2f}})
      if (GameObject* go = Find(root, r.name)) {
        // The root is listed for copying even when it has no chains; only the path entry is left
        // out then. Hair differs, as its path entry is stored even if empty.
        setting.copyPointList.push_back({r.type, &go->transform()});
        auto paths = SpringChains(root, go->transform(), r.stiffness, r.gravity);
        if (!paths.empty()) setting.springBonePathDataList.push_back({r.type, std::move(paths)});
      }
    // Garments without a tie hide the avatar's tie root.
    setting.enableRemovableBone = !Find(root, "tie_root");
    auto& clothes = root.AddComponent<PartsClothes>();
    clothes.clothesType = clothesType;
    clothes.skin = Skin(root, "mesh_" + type);
    // Socks, shoes and bottoms stop at PartsClothes; only tops and whole sets can alter the bust
    // or the hair.
    if (partsType == PartsType::Tops || partsType == PartsType::Set) {
      auto& setup = root.AddComponent<PartsSetupOrTops>();
      setup.useSetup = partsType == PartsType::Set;
      // 1 stands for male and 0 for the rest, the same order as the wing variants in Accessory.
      setup.avatar = part.gender == 'm' ? 1 : 0;
      // The long dress fits a fuller bust preset; the others use the avatar's own presets.
      if (type == "setup" && part.gender == 'f' && part.number == 2)
        setup.bustPresets = {{"f_Small", vec3(0.9f), false}, {"f_Medium", vec3(1.1f), true}, {"f_Large", vec3(1.25f), true}};
      // The male sets come with a collar that presses the hair down.
      if (type == "setup" && part.gender == 'm') setup.hairReshape = {false, 60};
    }
  }
}

// Adds the component for one kind of accessory to its root; an unknown kind adds nothing. The test
// for the second wings must come before the plain "wings" test, which would otherwise catch them.
void PartsAssemblyContent::Accessory(GameObject& root, const std::string& kind, const CatalogueNaming::Part& part, int v) {
  if (kind == "cap") {
    auto& cap = root.AddComponent<AccessoryCap>();
    // The second cap is a small one that sits on the hair's second ornament; the first covers the
    // crown and cuts the hair away below it.
    if (part.number == 2) cap.ornament = 1;
    else cap.useRemove = true;
  } else if (kind == "glasses") {
    root.AddComponent<AccessoryGlasses>();
  } else if (kind == "pet") {
    root.AddComponent<AccessoryPet>();
  } else if (kind == "neck") {
    auto& scarf = root.AddComponent<AccessoryScarf>();
    // Find also looks at the starting object, so an accessory whose own root is called "root"
    // matches itself.
    GameObject* bones = Find(root, "root");
    GameObject* chain = Find(root, "scarf_root");
    if (bones) scarf.boneRoot = &bones->transform();
    if (chain) scarf.scarfRoot = &chain->transform();
    // A renderer made by PartModel::AddSkinned starts with "hips" as its root bone. The scarf's is
    // moved to its own chain, and stays as it was if there is no chain.
    if (SkinnedMeshRenderer* r = root.GetComponentInChildren<SkinnedMeshRenderer>(true); r && chain)
      r->rootBone = &chain->transform();
  } else if (kind == "wings" && part.number == 2) {
    // Two variants, one per animator avatar: the male body gets larger wings.
    engine::Scene& scene = root.scene();
    GameObject& small = scene.CreateGameObject("wings_0", &root.transform());
    // The children are copied first because SetParent changes the list being walked. The new
    // "wings_0" is already among them, hence the check that keeps it from becoming its own parent.
    std::vector<Transform*> meshes(root.transform().children().begin(), root.transform().children().end());
    for (Transform* t : meshes)
      if (t != &small.transform()) t->SetParent(&small.transform(), false);
    // Must come before Instantiate, so that the clone gets its AccessoryWings along with the
    // meshes; otherwise the selector's second entry would find no accessory.
    small.AddComponent<AccessoryWings>();
    GameObject& large = scene.Instantiate(small, &root.transform());
    large.setName("wings_1");
    // The enlargement is set on the clone's children, leaving the scale of "wings_1" itself alone.
    for (Transform* t : large.transform().children()) t->setLocalScale(vec3(1.3f));
    auto& selector = root.AddComponent<AccessoryAvatarSelector>();
    selector.accessoryType = AccessoryType::Wings;
    // The order carries meaning: entry 0 is the small pair and entry 1 the large one for the male
    // body, matching the numbers in the object names.
    selector.accessories = {small.GetComponent<avs::Accessory>(), large.GetComponent<avs::Accessory>()};
  } else if (kind == "wings") {
    root.AddComponent<AccessoryWings>();
  } else if (kind == "none") {
    root.AddComponent<AccessoryNone>();
  }
  (void)v;
}

}  // namespace avs
