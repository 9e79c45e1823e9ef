/*
 * Keeps the avatar the tool last showed, in memory as cacheLoader and on disk as JSON. Start fills
 * cacheLoader from the default and then from the stored text, Parse copies each relevant command
 * into the matching slot, and Store writes the whole loader back after a match. The slots are
 * found by the headers, attach points and method names that BuiltInLoader puts in them, so those
 * strings act as keys. Start has to run before the first Parse: with a path set, an earlier Parse
 * would write the default over what was stored.
 */
#include "checker/AvatarCheckerDefault.h"

#include <algorithm>

#include "engine/core/AtomicFile.h"
#include "engine/core/ReadFile.h"
#include "engine/json/JsonRecord.h"
#include "engine/log/Debug.h"
#include "engine/text/Text.h"

namespace avs {

namespace {

using engine::text::Split;

using Loader = AvatarCheckerDefault::Loader;

// The loader's parts in their text order, and its settings (persona last: it is kept, not sent).
std::vector<AvatarCheckerDefault::ClotheAsset*> Clothes(Loader& l) {
  // The pointers lead into the loader passed in, so they are valid only while it lives and writing
  // through them changes it. Parse relies on that to update cacheLoader in place.
  return {&l.head,  &l.nose,  &l.facepaint, &l.eye, &l.brow,    &l.mouth, &l.tops,  &l.bottoms,
          &l.socks, &l.shoes, &l.hair,      &l.set, &l.glasses, &l.cap,   &l.scarf, &l.pet};
}
// Same pointer rule as Clothes. The persona stands among the others here, and Loader::ToString
// leaves it out by comparing addresses.
std::vector<AvatarCheckerDefault::MethodPair*> Pairs(Loader& l) {
  return {&l.hairColor, &l.skinColor, &l.boneScale, &l.bustScale,    &l.gender,       &l.persona,
          &l.emotion,   &l.play,      &l.gaze,      &l.avatarActive, &l.trackerActive};
}

}  // namespace

// The description is built on the first call and shared afterwards. Its field names tie the stored
// JSON to the members, so renaming one makes older stored values go unread.
const engine::TypeInfo& AvatarCheckerDefault::AvatarPrefab::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<AvatarPrefab>("AvatarCheckerDefault.AvatarPrefab")
                                        .Field("bundle", &AvatarPrefab::bundle)
                                        .Field("prefab", &AvatarPrefab::prefab)
                                        .Build();
  return t;
}

const engine::TypeInfo& AvatarCheckerDefault::ClotheAsset::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<ClotheAsset>("AvatarCheckerDefault.ClotheAsset")
                                        .Field("header", &ClotheAsset::header)
                                        .Field("bundle", &ClotheAsset::bundle)
                                        .Field("prefab", &ClotheAsset::prefab)
                                        .Field("option", &ClotheAsset::option)
                                        .Build();
  return t;
}

const engine::TypeInfo& AvatarCheckerDefault::MethodPair::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<MethodPair>("AvatarCheckerDefault.MethodPair")
                                        .Field("method", &MethodPair::method)
                                        .Field("args", &MethodPair::args)
                                        .Build();
  return t;
}

// Covers each member of Loader. A new slot has to be added here to be stored, and also in Clothes
// or Pairs to be sent and updated.
const engine::TypeInfo& AvatarCheckerDefault::Loader::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<Loader>("AvatarCheckerDefault.Loader")
                                        .Field("avatar", &Loader::avatar)
                                        .Field("isVrm", &Loader::isVrm)
                                        .Field("head", &Loader::head)
                                        .Field("nose", &Loader::nose)
                                        .Field("facepaint", &Loader::facepaint)
                                        .Field("eye", &Loader::eye)
                                        .Field("brow", &Loader::brow)
                                        .Field("mouth", &Loader::mouth)
                                        .Field("tops", &Loader::tops)
                                        .Field("bottoms", &Loader::bottoms)
                                        .Field("socks", &Loader::socks)
                                        .Field("shoes", &Loader::shoes)
                                        .Field("hair", &Loader::hair)
                                        .Field("set", &Loader::set)
                                        .Field("glasses", &Loader::glasses)
                                        .Field("cap", &Loader::cap)
                                        .Field("scarf", &Loader::scarf)
                                        .Field("pet", &Loader::pet)
                                        .Field("hairColor", &Loader::hairColor)
                                        .Field("skinColor", &Loader::skinColor)
                                        .Field("boneScale", &Loader::boneScale)
                                        .Field("bustScale", &Loader::bustScale)
                                        .Field("gender", &Loader::gender)
                                        .Field("persona", &Loader::persona)
                                        .Field("emotion", &Loader::emotion)
                                        .Field("play", &Loader::play)
                                        .Field("gaze", &Loader::gaze)
                                        .Field("avatarActive", &Loader::avatarActive)
                                        .Field("trackerActive", &Loader::trackerActive)
                                        .Build();
  return t;
}

// An empty bundle gives the placeholder even when header and option are set, as with the built-in
// glasses. The built-in head gives "Head,head_f_0001,head_f_0001_01.prefab"; an accessory adds its
// attach point as a fourth piece.
std::string AvatarCheckerDefault::ClotheAsset::ToString() const {
  if (bundle.empty()) return "Ignore,Me";
  std::string text = header + "," + bundle + "," + prefab + ".prefab";
  if (!option.empty()) text += "," + option;
  return text;
}

// Joins the avatar, the parts and the settings with ";", the parts among themselves with ":". The
// built-in loader starts
// "avatar_f_model,Avatar.prefab;Head,head_f_0001,head_f_0001_01.prefab:Ignore,Me:" and its
// settings start "SetHairColor:#604b3c;SetSkinColor:#FCF4EF".
std::string AvatarCheckerDefault::Loader::ToString() const {
  // Clothes and Pairs need a loader they may change, which a const method does not have, so they
  // work on a copy. The persona test below must use the address in this same copy.
  Loader copy = *this;
  std::string pairs;
  for (const MethodPair* p : Pairs(copy))
    if (p != &copy.persona) pairs += (pairs.empty() ? "" : ";") + p->ToString();
  // A VRM avatar has no parts section at all, not an empty one, so the settings follow the avatar
  // directly.
  if (isVrm) return avatar.ToString() + ";" + pairs;
  std::string clothes;
  for (const ClotheAsset* c : Clothes(copy)) clothes += (clothes.empty() ? "" : ":") + c->ToString();
  return avatar.ToString() + ";" + clothes + ";" + pairs;
}

// Each slot gets its header or method here even if it wears nothing, because Parse can only update
// a slot whose key is already filled in.
AvatarCheckerDefault::Loader AvatarCheckerDefault::BuiltInLoader() {
  Loader l;
  l.avatar = {"avatar_f_model", "Avatar"};
  // With the header alone, bundle and prefab stay empty, which makes the slot a known but unworn
  // part.
  const auto wear = [](ClotheAsset& c, const char* header, const char* bundle = "", const char* prefab = "",
                       const char* option = "") {
    c = {header, bundle, prefab, option};
  };
  wear(l.head, "Head", "head_f_0001", "head_f_0001_01");
  wear(l.nose, "Nose");
  wear(l.facepaint, "FacePaint");
  wear(l.eye, "Eye", "eye_f_0001", "eye_f_0001_01");
  wear(l.brow, "Brow");
  wear(l.mouth, "Mouth", "mouth_f_0001", "mouth_f_0001");
  wear(l.tops, "Tops", "tops_f_0003", "tops_f_0003_01");
  wear(l.bottoms, "Bottoms", "bottoms_f_0003", "bottoms_f_0003_01");
  wear(l.socks, "Socks");
  wear(l.shoes, "Shoes");
  wear(l.hair, "Hair", "hair_f_0002", "hair_f_0002");
  wear(l.set, "Set");
  // Accessories are told apart by their attach point.
  wear(l.glasses, "Accessory", "", "", "eyefront");
  wear(l.cap, "Accessory", "", "", "headtop");
  wear(l.scarf, "Accessory", "", "", "neckorigin");
  wear(l.pet, "Accessory", "", "", "pet");
  l.hairColor = {"SetHairColor", "#604b3c"};
  l.skinColor = {"SetSkinColor", "#FCF4EF"};
  l.boneScale = {"SetBoneScale", "f_Tiny_ShortNeck"};
  l.bustScale = {"SetBustScale", "f_Medium"};
  l.gender = {"SetGender", "female"};
  // SetPersona is not among the setters in Parse, so running a persona command leaves this value
  // as it is.
  l.persona = {"SetPersona", "f_Normal"};
  l.emotion = {"SetEmotion", "normal"};
  l.play = {"SetPlay", "Stand"};
  l.gaze = {"SetGaze", "true"};
  l.avatarActive = {"SetAvatarActive", "true"};
  l.trackerActive = {"SetTrackerActive", "false"};
  return l;
}

// The default goes in first, so every early return and every failure below leaves a complete
// loader behind.
void AvatarCheckerDefault::Start() {
  cacheLoader = defaultLoader;
  if (path.empty()) return;
  // With an error code the check does not throw; a path that cannot be examined counts as missing
  // and gives no warning.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  auto bytes = engine::ReadFile(path);
  std::string error;
  if (bytes) {
    // Read over the default, so that a file of an older tool keeps the fields it lacks.
    Loader read = defaultLoader;
    // The view borrows the bytes without copying them, so they have to stay alive until the parse
    // is done.
    const auto value =
        engine::json::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!value) {
      error = value.error();
    } else if (!value->is_object()) {
      error = "JSON text is not an object";
    } else if (auto applied = engine::json::Read(Loader::StaticType(), &read, *value); !applied) {
      error = applied.error();
    } else {
      // Only a fully applied record reaches cacheLoader. If reading stops halfway, the partly
      // filled copy is dropped.
      cacheLoader = std::move(read);
      return;
    }
  }
  // Reached only on failure. When the bytes could not be read the message comes from that result,
  // otherwise from the parse, shape or field error collected above.
  engine::Debug::LogWarning("AvatarCheckerDefault: " + path.string() + ": " + (bytes ? error : bytes.error()) +
                            "; starting from the default avatar");
}

// Updates at most one slot per command. The avatar model and isVrm are never changed here, so a
// load command leaves them as they were.
void AvatarCheckerDefault::Parse(ActionType type, const CommandUnit& unit) {
  const int t = static_cast<int>(type);
  // Compares enum values, so the order of ActionType decides which kinds can be remembered; those
  // after AvatarActive are ignored.
  if (t > static_cast<int>(ActionType::AvatarActive)) return;
  bool changed = false;
  if (type == ActionType::Accessory) {
    // "Accessory,accessory_glasses_c_0001,glasses_c_0001_01.prefab,eyefront,#DD1111FF,#FFFFFF00,20"
    // lands in the glasses slot with prefab "glasses_c_0001_01". Pieces after the attach point are
    // not kept.
    const auto pieces = Split(unit.args, ',');
    if (pieces.size() < 4) return;  // no attach point: nothing to match
    // The built-in accessories share one header, so the attach point has to match as well. An
    // unknown attach point changes nothing.
    for (ClotheAsset* c : Clothes(cacheLoader))
      if (c->header == pieces[0] && c->option == pieces[3]) {
        *c = {pieces[0], pieces[1], pieces[2].substr(0, pieces[2].find('.')), pieces[3]};
        changed = true;
        break;
      }
  } else if (t <= static_cast<int>(ActionType::Setup) && type != ActionType::Body) {
    // Body has no slot in the loader, which is why the condition above excludes it; it then falls
    // through to the setter check and is ignored.
    const auto pieces = Split(unit.args, ',');
    if (pieces.size() < 3) return;
    // The empty option keeps accessory slots out of this search.
    for (ClotheAsset* c : Clothes(cacheLoader))
      if (c->header == pieces[0] && c->option.empty()) {
        c->bundle = pieces[1];
        // The prefab is cut at its first dot because ToString adds ".prefab" again:
        // "tops_f_0001_01.prefab" is kept as "tops_f_0001_01". Without a dot the whole piece
        // stays.
        c->prefab = pieces[2].substr(0, pieces[2].find('.'));
        changed = true;
        break;
      }
  } else {
    // Kinds within the range but not listed here, such as the camera commands, are not remembered.
    static const ActionType setters[] = {ActionType::HairColor,   ActionType::SkinColor, ActionType::BoneScale,
                                         ActionType::BustScale,   ActionType::Gender,    ActionType::Emotion,
                                         ActionType::Play,        ActionType::Gaze,      ActionType::TrackerActive,
                                         ActionType::AvatarActive};
    if (std::find(std::begin(setters), std::end(setters), type) == std::end(setters)) return;
    // The slot is found by method name, not by kind, so the names in BuiltInLoader must equal
    // those the commands use.
    for (MethodPair* p : Pairs(cacheLoader))
      if (p->method == unit.method) {
        p->args = unit.args;
        changed = true;
        break;
      }
  }
  // A matched slot counts as a change even when it receives the value it already had, so the store
  // is rewritten then too.
  if (changed) Store();
}

void AvatarCheckerDefault::Store() const {
  if (path.empty()) return;
  std::error_code ec;
  // A bare file name has no folder to create. A failure here is not reported by itself; the write
  // that follows reports its own error.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Writes the complete loader, not just the changed slot. After a failed write the change stays
  // in memory and goes out with the next successful store.
  if (auto written =
          engine::AtomicFile::Write(path, engine::json::Write(Loader::StaticType(), &cacheLoader).dump(1) + "\n");
      !written)
    engine::Debug::LogError("AvatarCheckerDefault: " + written.error());
}

}  // namespace avs
