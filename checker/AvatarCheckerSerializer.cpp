/*
 * Builds the tool's command catalogue and converts it to and from JSON. BuiltIn expands a table of
 * sample arguments into one command per action kind, coloured by the group the kind belongs to.
 * ToJson and FromJson translate the commands member, and Save and Load put them behind a file
 * path. FromJson checks the whole text before it replaces commands, so a failed load leaves the
 * previous catalogue in place. The order of ActionType matters to both the group lookup and the
 * positions in the built-in list.
 */
#include "checker/AvatarCheckerSerializer.h"

#include <nlohmann/json.hpp>

#include "engine/core/AtomicFile.h"
#include "engine/core/ReadFile.h"
#include "engine/json/JsonParse.h"

namespace avs {

namespace {

using A = ActionType;

// Each argument becomes a unit of its own with the shared method, in the order written.
struct Row {
  A type;
  const char* method;
  std::vector<std::string> args;  // empty: one unit without argument
};

// Values from `from` to `to` (in hundredths) with two decimals, "." as separator; `pair` writes each
// twice as "v, v".
std::vector<std::string> Range(int from, int to, int step, bool pair, int decimals) {
  // Whole hundredths keep rounding errors and the locale's decimal sign out of the text. Range(50,
  // 200, 25, false, 2) gives "0.50", "0.75" and so on to "2.00", seven values; Range(0, 100, 10,
  // true, 1) gives eleven, from "0.0, 0.0" to "1.0, 1.0". The step must be positive or the loop
  // does not end, and the values must not be negative.
  std::vector<std::string> out;
  // The upper end is included only when the steps land on it exactly.
  for (int v = from; v <= to; v += step) {
    std::string text = std::to_string(v / 100) + "." + std::to_string(v % 100 / 10);
    // With one decimal the last digit is cut, not rounded: 75 would become "0.7".
    if (decimals == 2) text += std::to_string(v % 10);
    out.push_back(pair ? text + ", " + text : text);
  }
  return out;
}

// The order of rows has no effect on the catalogue, since BuiltIn places each by its type. The
// order of arguments within a row does, as it becomes the order of the units.
std::vector<Row> Rows() {
  return {
      {A::Head, "UpdateAllParts", {"Head,head_f_0001,head_f_0001_01.prefab"}},
      {A::Nose, "UpdateAllParts", {"Nose,nose_f_0001,nose_f_0001_01.prefab"}},
      {A::FacePaint, "UpdateAllParts", {"FacePaint,facepaint_c_0001,facepaint_c_0001_01.prefab"}},
      {A::Eye, "UpdateAllParts", {"Eye,eye_f_0001_01,eye_f_0001_01_01.prefab"}},
      {A::Brow, "UpdateAllParts", {"Brow,brow_f_0001,brow_f_0001_01.prefab"}},
      {A::Mouth, "UpdateAllParts", {"Mouth,mouth_f_0001,mouth_f_0001_01.prefab"}},
      {A::Body, "UpdateAllParts", {"Body,body_f_0001,body_f_0001_01.prefab"}},
      {A::Tops, "UpdateAllParts", {"Tops,tops_f_0001,tops_f_0001_01.prefab"}},
      {A::Bottoms, "UpdateAllParts", {"Bottoms,bottoms_f_0001,bottoms_f_0001_01.prefab"}},
      {A::Socks, "UpdateAllParts", {"Socks,socks_f_0001,socks_f_0001_01.prefab"}},
      {A::Shoes, "UpdateAllParts", {"Shoes,shoes_f_0001,shoes_f_0001_01.prefab"}},
      {A::Hair, "UpdateAllParts", {"Hair,hair_f_0001,hair_f_0001.prefab"}},
      {A::Setup, "UpdateAllParts", {"Set,setup_f_0001,setup_f_0001_01.prefab"}},
      {A::Accessory,
       "UpdateAllParts",
       {"Accessory,accessory_glasses_c_0001,glasses_c_0001_01.prefab,eyefront,#DD1111FF,#FFFFFF00,20"}},
      {A::HairColor, "SetHairColor", {"#604b3c"}},
      {A::SkinColor, "SetSkinColor", {"#FCF4EF"}},
      {A::BoneScale, "SetBoneScale", {"f_Tiny_ShortNeck", "m_Tall_LongNeck"}},
      {A::BustScale, "SetBustScale", {"f_Small", "f_Medium", "f_Large"}},
      {A::Persona, "SetPersona", {"f_Normal", "f_Cool", "f_Boyish", "m_Normal", "f_001"}},
      {A::Gender, "SetGender", {"female", "male"}},
      {A::Emotion, "SetEmotion", {"happy", "sad,eye", "normal,motion"}},
      {A::Play, "SetPlay", {"Stand", "Game_Single", "Game_Double", "PhotoBooth", "Singaro"}},
      {A::CameraView, "SetCameraView", {"Default", "Wipe", "Round", "Singaro"}},
      {A::CameraDolly, "SetCameraDolly", Range(50, 200, 25, false, 2)},
      {A::Background, "SetBackground", {"#FFFFFF00,cutout,0.8,#00000000"}},
      {A::Gaze, "SetGaze", {"true", "false"}},
      {A::TrackerActive, "SetTrackerActive", {"true", "false"}},
      {A::TrackerTarget, "SetTrackerTarget", {"pos:0,0,0;ang:0,0,0", "pos:0,0,0;ang:0,30,0", "pos:0,0,0;ang:15,-30,0"}},
      {A::Mimic, "SetMimic", {"None", "Default", "Singaro"}},
      {A::InitPhotoBooth, "InitPhotoBooth", {"true", "false"}},
      {A::PushPBAvatar, "PushPhotoBoothAvatar", {"avatar_f_model,Avatar.prefab;"}},
      {A::ClearPBAvatar, "ClearPhotoBoothAvatar", {}},
      {A::LoadPhotoBooth, "LoadPhotoBooth", {"PhotoBooth_001", "PhotoBooth_002"}},
      {A::MotionTrigger, "SetMotionTrigger", {"Surprise_Start", "Focus_End"}},
      {A::MouthFigure, "SetMouthFigure", {"a,1.0", "x,0.0"}},
      {A::EyeFigure, "SetEyeFigure", Range(0, 100, 10, true, 1)},
      {A::LoadAvatar, "LoadAvatarModel", {"avatar_f_model,Avatar.prefab"}},
      {A::LoadVrmRuntime, "LoadVrmRuntime", {"file:///tmp/avatar-checker.vrm", "file:///tmp/avatar-checker.pvm"}},
      {A::AvatarActive, "SetAvatarActive", {"true", "false"}},
      {A::EffectTrigger, "SetEffectTrigger", {"GiftEffect_001", "GiftEffect_901"}},
      {A::InitOption, "InitOption", {"logLevel:0;vSyncCount:2;blendWeights:4"}},
      {A::InitAssetBundle, "InitAssetBundle", {"file:///Android/"}},
      {A::UnloadAssetBundle, "UnloadAssetBundleCache", {}},
      {A::ClearAssetBundle, "ClearAssetBundleCache", {"86400", "-1"}},
      {A::InitGifting, "InitGifting", {"true", "false"}},
      {A::InitSingaro, "InitSingaro", {"true,143.55", "false"}},
      {A::CaptureScreenshot, "CaptureScreenshot", {"0,512,512,/tmp/avatar-checker-capture.png"}},
      {A::SaveVrm, "SaveAvatarAsVrm", {"/tmp/avatar-checker.vrm"}},
      {A::Fps, "Fps", {}},
      {A::Scan, "Scan", {}},
      {A::Lipsync, "SetMouthClose", {"1.0"}},
      {A::Eyesync, "SetEyeSync", {"0.5, 0.5"}},
      {A::AnimationTrigger, "SetAnimationTrigger", {"Excite_Start"}},
      {A::DevMotion, "PlayAnime", {"Default", "idle_f_0001"}},
      {A::DevScreenShot, "ScreenshotAllAuto", {"Head", "Hair", "Accessory"}},
      {A::DevMockBack, "SetMockBack", {"-1", "0", "1", "2"}},
      {A::DevGenderFilter, "GenderFilter", {"Gender-All", "Gender-Male", "Gender-Female", "Number-All", "Number-One"}},
      {A::DevSituations,
       "TestSituations",
       {"00.00. Clear", "01.00. Replay", "02.00. Cancel", "03.00. Order", "04.00. Replay", "05.00. Check Dry",
        "05.01. Check Cap", "06.00. Replay"}},
      {A::DevAvatarIndex, "SetAvatarIndex", {"0", "1", "2", "3"}},
      {A::DevRandomAvatar, "RandomAvatar", {"0", "1", "2", "3"}},
      {A::DevRandomPhotoBooth, "RandomPhotoBooth", {"PhotoBooth_001"}},
      {A::DevEmulator, "SetEmulator", {"LipSync:true", "LipSync:false", "FaceTrack:true", "FaceTrack:false"}},
      {A::DevPvm, "OperatePvm", {"file:///tmp/avatar-checker.vrm,/tmp/avatar-checker.pvm"}},
  };
}

}  // namespace

namespace {

// The kinds' groups in catalogue order: each runs up to and including its last kind.
struct Group {
  // Compared by enum value. A group starts right after the previous group's last kind.
  A last;
  const char* name;
  const char* color;
};
// Entries must stay in ascending order of their last kind, because GroupOf takes the first that
// fits. A kind inserted into ActionType joins the group whose range it falls in.
constexpr Group kGroups[] = {
    {A::Accessory, "Parts", "#F6D7A7FF"},
    {A::Mimic, "Looks and tracking", "#C8E6C9FF"},
    {A::LoadPhotoBooth, "Photo booth", "#B3E5FCFF"},
    {A::EyeFigure, "Expressions", "#F8BBD0FF"},
    {A::AvatarActive, "Avatar", "#D1C4E9FF"},
    {A::Scan, "System", "#CFD8DCFF"},
    {A::AnimationTrigger, "Live input", "#FFF59DFF"},
    {A::DevMax, "Developer", "#FFCCBCFF"},  // the checker's own actions
};

// A kind equal to Accessory still belongs to "Parts", while the next enum value already belongs to
// "Looks and tracking".
const Group& GroupOf(ActionType type) {
  for (const Group& g : kGroups)
    if (static_cast<int>(type) <= static_cast<int>(g.last)) return g;
  // Only a value beyond DevMax gets here; it is counted with the last group so that there is
  // always one to return.
  return kGroups[std::size(kGroups) - 1];
}

}  // namespace

// Supplies the colour for the built-in commands and for loaded ones that name none.
std::string AvatarCheckerSerializer::GroupColor(ActionType type) { return GroupOf(type).color; }

// The view points at a string literal in the group table, so it stays valid for the whole run.
std::string_view AvatarCheckerSerializer::GroupName(ActionType type) { return GroupOf(type).name; }

// Every kind gets an entry, even one without a row, which then has a type and colour but no units.
std::vector<CheckerCommand> AvatarCheckerSerializer::BuiltIn() {
  // Sized up front so that the entry at index i is the kind with value i; the loop over the rows
  // depends on this to find its target.
  std::vector<CheckerCommand> out(kActionTypeCount);
  for (int i = 0; i < kActionTypeCount; ++i) {
    out[static_cast<size_t>(i)].type = static_cast<ActionType>(i);
    out[static_cast<size_t>(i)].color = GroupColor(static_cast<ActionType>(i));
  }
  for (const Row& row : Rows()) {
    // A reference into the list, so the units are appended in place. A second row of the same type
    // would add to the first one's units.
    auto& units = out[static_cast<size_t>(row.type)].units;
    // A kind such as Scan still gets one unit, with an empty argument. Without this line it would
    // have nothing to run.
    if (row.args.empty()) units.push_back({row.method, ""});
    for (const auto& a : row.args) units.push_back({row.method, a});
    // Lip sync is one weight command per mouth shape.
    if (row.type == A::Lipsync)
      for (const char* m : {"SetMouthWeight_A", "SetMouthWeight_E", "SetMouthWeight_O", "SetMouthWeight_I",
                            "SetMouthWeight_U"})
        units.push_back({m, "1.0"});
  }
  return out;
}

// Writes kinds by name, not by number, so a saved catalogue keeps its meaning when the enum values
// shift.
std::string AvatarCheckerSerializer::ToJson() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& c : commands) {
    // Starts as an explicit array: a default json value is null, and a command without units would
    // then be written as null, which FromJson rejects as not a list.
    nlohmann::json units = nlohmann::json::array();
    // A braced list of pairs that each begin with a string becomes a JSON object, so each unit is
    // stored as one object with three keys.
    for (const auto& u : c.units) units.push_back({{"method", u.method}, {"args", u.args}, {"color", u.color}});
    list.push_back({{"type", std::string(ActionTypeName(c.type))}, {"color", c.color}, {"units", units}});
  }
  return nlohmann::json{{"commands", list}}.dump(1) + "\n";
}

// Accepts commands in any order and number and keeps them as listed. Unlike the result of BuiltIn,
// the list can therefore not be indexed by type. The first bad entry ends the read with an error.
engine::Result<void> AvatarCheckerSerializer::FromJson(std::string_view text) {
  using engine::Fail;
  auto parsed = engine::json::Parse(text);
  if (!parsed) return Fail("the catalogue asset is not an object with a \"commands\" list");
  const nlohmann::json& doc = *parsed;
  // The order of these tests matters: looking up a missing key on a const json object is
  // undefined, so contains has to come before the brackets. The same holds for the checks on each
  // command and unit below.
  if (!doc.is_object() || !doc.contains("commands") || !doc["commands"].is_array())
    return Fail("the catalogue asset is not an object with a \"commands\" list");
  std::vector<CheckerCommand> read;
  for (const auto& c : doc["commands"]) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) return Fail("a command without a type");
    const auto type = ActionTypeFromName(c["type"].get<std::string>());
    // An unknown name rejects the whole catalogue; the entry is not skipped.
    if (!type) return Fail("unknown command type \"" + c["type"].get<std::string>() + "\"");
    CheckerCommand command;
    command.type = *type;
    // A command without a colour takes the one of its group.
    command.color = c.value("color", GroupColor(*type));
    // Units may be left out, which gives a command with none, but if present they must be a list.
    if (c.contains("units")) {
      if (!c["units"].is_array()) return Fail("the units of " + std::string(ActionTypeName(*type)) + " are not a list");
      for (const auto& u : c["units"]) {
        if (!u.is_object() || !u.contains("method") || !u["method"].is_string())
          return Fail("a unit of " + std::string(ActionTypeName(*type)) + " has no method");
        // A value that is missing or not a string gives the fallback instead of an error. Only the
        // method is required.
        const auto text = [&u](const char* key, const char* fallback) {
          return u.contains(key) && u[key].is_string() ? u[key].get<std::string>() : std::string(fallback);
        };
        // A unit holding just the method "Scan" is read with an empty argument and the colour
        // "#FFFFFFFF".
        command.units.push_back({u["method"].get<std::string>(), text("args", ""), text("color", "#FFFFFFFF")});
      }
    }
    read.push_back(std::move(command));
  }
  // Reached only after every entry passed. The old commands are replaced as a whole, not merged.
  commands = std::move(read);
  return {};
}

// A read error is passed on as it is, while an error in the content gets the path put in front so
// that the message tells which catalogue is meant.
engine::Result<void> AvatarCheckerSerializer::Load(const std::filesystem::path& path) {
  auto bytes = engine::ReadFile(path);
  if (!bytes) return engine::Fail(bytes.error());
  // The view borrows the bytes, which live until the end of this method; FromJson copies the
  // strings it keeps.
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto read = FromJson(text); !read) return engine::Fail(path.string() + ": " + read.error());
  return {};
}

// Writes the current commands in the form Load reads back, and hands a write error to the caller
// without logging it.
engine::Result<void> AvatarCheckerSerializer::Save(const std::filesystem::path& path) const {
  return engine::AtomicFile::Write(path, ToJson());
}

}  // namespace avs
