// Authoring defaults of the head, face, hair and clothes part components: what a component takes
// from its template when it is first added there.
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/text/Text.h"
#include "parts/clothes/PartsClothes.h"
#include "parts/face/PartsEyes.h"
#include "parts/hair/PartsHair.h"
#include "parts/face/PartsHead.h"
#include "parts/PartsModelSetting.h"
#include "parts/face/PartsMouth.h"

namespace avs {

namespace {

// A bag on the skinned mesh of the first object named `meshObject`: each key bound to the first blend
// shape whose name contains its fragment (index -1 and "unknown", logged, when none does).
BlendShapeBag DefaultBag(engine::GameObject& root, std::string_view meshObject,
                         std::initializer_list<std::pair<const char*, const char*>> keys) {
  BlendShapeBag bag;
  engine::GameObject* go = root.FindInChildren(meshObject);
  engine::SkinnedMeshRenderer* skin = go ? go->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
  // Stored even when it is null. The loop below still runs then, so the bag gets unresolved tuples
  // rather than coming back empty.
  bag.skin = skin;
  for (const auto& [key, fragment] : keys) {
    BlendShapeTuple tuple{key, -1, "unknown"};
    if (skin && skin->sharedMesh)
      for (int i = 0; i < skin->sharedMesh->blendShapeCount(); ++i)
        if (skin->sharedMesh->GetBlendShapeName(i).find(fragment) != std::string::npos) {
          tuple.index = i;
          tuple.blendShapeName = skin->sharedMesh->GetBlendShapeName(i);
          // The lowest matching index wins. The search is case-sensitive and accepts the fragment
          // anywhere in the name, so mesh order decides between several matches.
          break;
        }
    if (tuple.index < 0) engine::Debug::LogError("blend shape not found: " + root.name() + " >> " + key);
    // Unresolved keys are pushed too, which keeps one tuple per key, in the order the caller
    // listed them.
    bag.tuples.push_back(tuple);
  }
  return bag;
}

}  // namespace

void PartsHead::Reset() {
  // "head_f_0002_01" is named "f_0002_0001".
  const auto pieces = engine::text::Split(gameObject().name(), '_');
  // A name with too few pieces yields empty strings instead of reading past the end, and a number
  // that does not parse counts as 0: "head" alone gives "__0000".
  auto piece = [&](size_t i) { return i < pieces.size() ? pieces[i] : std::string(); };
  char number[32];
  std::snprintf(number, sizeof number, "%04d", engine::text::ParseInt(piece(3)).value_or(0));
  mixture.name = piece(1) + "_" + piece(2) + "_" + number;
  // Without this a second Reset would append the shapes again after the first set.
  mixture.mix.clear();
  for (const char* shape : {"Fat", "Square", "Ebge", "Long", "Short_B", "Short_A", "Slender"}) mixture.mix.push_back({shape, 0});
  // One null reference, not an empty list; the eyes and the mouth default to their own object
  // instead.
  meshReplaceTargets = {nullptr};
}

void PartsEyes::Reset() {
  meshReplaceTargets = {&gameObject()};
  // The assignment replaces the whole list, so bags added by hand are lost on Reset.
  blendShapeTargets = {DefaultBag(gameObject(), "mesh_BlendShapeEye",
                                  {{"Eye.Sad", ".Sad"}, {"Eye.Happy", ".Happy"}, {"Eye.Right", ".R_Close"}, {"Eye.Left", ".L_Close"}})};
  // Slot 0 of "mesh_mouth" is entered with a null material; only the name and the slot are
  // defaults.
  overrideMaterials = {{"mesh_mouth", 0, nullptr}};
}

void PartsMouth::Reset() {
  meshReplaceTargets = {&gameObject()};
  // The "Face." keys carry the same seven shape names that PartsHead::Reset puts in its mixture,
  // here bound to the mouth mesh.
  blendShapeTargets = {DefaultBag(gameObject(), "mesh_mouth",
                                  {{"Mouth.Sad", ".Sad"}, {"Mouth.Happy", ".Happy"}, {"Mouth.a", ".a"}, {"Mouth.i", ".i"},
                                   {"Mouth.u", ".u"}, {"Mouth.e", ".e"}, {"Mouth.o", ".o"}, {"Face.Fat", "_Fat"},
                                   {"Face.Square", "_Square"}, {"Face.Ebge", "_Ebge"}, {"Face.Long", "_Long"},
                                   {"Face.Short_B", "_Short_B"}, {"Face.Short_A", "_Short_A"}, {"Face.Slender", "_Slender"}})};
}

// Passing true lets the search find a renderer on an inactive object. The other fields keep their
// values.
void PartsHair::Reset() { skin = gameObject().GetComponentInChildren<engine::SkinnedMeshRenderer>(true); }

void PartsClothes::Reset() {
  // Without a PartsModelSetting on the same object, clothesType keeps the value it had.
  if (const auto* setting = gameObject().GetComponent<PartsModelSetting>()) switch (setting->partsType) {
      case PartsType::Tops: clothesType = ClothesType::Tops; break;
      case PartsType::Bottoms: clothesType = ClothesType::Bottoms; break;
      case PartsType::Set: clothesType = ClothesType::Setup; break;
      case PartsType::Socks: clothesType = ClothesType::Socks; break;
      case PartsType::Shoes: clothesType = ClothesType::Shoes; break;
      // Part types that are not clothes also leave clothesType unchanged.
      default: break;
    }
  skin = gameObject().GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
}

}  // namespace avs
