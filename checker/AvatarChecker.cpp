/*
 * Sends text commands to the objects of an avatar scene, one at a time or as scripted series, and
 * follows their answers. Catalogue entries pass through ExecCommand, which picks the receiver from
 * the command kind, and Send, which delivers directly or wraps the command in a request for the
 * API object. Answer lines come back through OnCallback, which counts them per method in
 * answered_; a routine that must wait for a command watches that count grow. The clip preview and
 * the bone tools work on the current avatar's objects directly instead, so they need a loaded
 * avatar.
 */
#include "checker/AvatarChecker.h"

#include <algorithm>
#include <cctype>

#include "avatar/Avatar.h"
#include "checker/AvatarCheckerUtility.h"
#include "checker/BoneChecker.h"
#include "checker/FaceTrackEmulator.h"
#include "checker/LipSyncEmulator.h"
#include "checker/MockBackground.h"
#include "checker/SpringBoneSerializableObject.h"
#include "engine/anim/AnimationClip.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/GameObject.h"
#include "engine/core/ReadFile.h"
#include "engine/core/Scene.h"
#include "engine/json/JsonRecord.h"
#include "engine/log/Debug.h"
#include "engine/render/Camera.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/springbone/SpringBone.h"
#include "engine/text/Text.h"
#include "scene/ApiRequest.h"
#include "scene/AvatarSceneManager.h"
#include "vrm/VrmPlimoRuntime.h"

namespace avs {

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char may hold for a byte outside ASCII.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

using engine::text::Split;

// Relies on the enum order: the part kinds run from Head (0) to Accessory (13), and HairColor (14)
// is the first that is not a part. A new part kind has to be placed before Accessory.
bool IsPartType(ActionType t) { return static_cast<int>(t) <= static_cast<int>(ActionType::Accessory); }

// The gender letter of a part unit's asset (the piece after the first "_" of the bundle name).
char GenderOf(const CommandUnit& unit) {
  // For args "1,head_f_002,x" the second piece is "head_f_002" and its second part "f", so the
  // result is 'f'. Fewer than two pieces, no "_" or a longer part, as in "head_long_002", gives 0,
  // which callers read as no letter.
  const auto pieces = Split(unit.args, ',');
  if (pieces.size() < 2) return 0;
  const auto parts = Split(pieces[1], '_');
  return parts.size() > 1 && parts[1].size() == 1 ? parts[1][0] : 0;
}

}  // namespace

// The table is built on the first call and shared by all checkers. IsAvailable looks methods up in
// such tables, so a Dev entry of the catalogue counts as available only if its method is listed
// here.
const engine::CommandTable& AvatarChecker::Commands() {
  static const engine::CommandTable table =
      engine::CommandTable()
          .Add("SetEmulator", &AvatarChecker::SetEmulator, "LipSync|FaceTrack:true|false")
          .Add("SetAvatarIndex", &AvatarChecker::SetAvatarIndex, "avatar slot")
          .Add("GenderFilter", &AvatarChecker::GenderFilter, "Gender-All ... Number-One")
          .Add("RandomAvatar", &AvatarChecker::RandomAvatar, "0 to 3")
          .Add("RandomPhotoBooth", &AvatarChecker::RandomPhotoBooth, "preset name")
          .Add("TestSituations", &AvatarChecker::TestSituations, "NN.VV. title")
          .Add("PlayAnime", &AvatarChecker::PlayAnime, "Default or a clip of the common bundle")
          .Add("ScreenshotAllAuto", &AvatarChecker::ScreenshotAllAuto, "a command type")
          .Add("SetMockBack", &AvatarChecker::SetMockBack, "-1 to 2")
          .Add("OperatePvm", &AvatarChecker::OperatePvm, "source address,destination path")
          .Add("ListBones", &AvatarChecker::ListBones)
          .Add("SpringBones", &AvatarChecker::SpringBones)
          .Add("ApplySpringBones", &AvatarChecker::ApplySpringBones, "strict|loose");
  return table;
}

// Returns the first entry of the kind, or null. The pointer leads into the catalogue itself, so it
// must not be kept across a change of the catalogue.
const CheckerCommand* AvatarChecker::Find(ActionType type) const {
  for (const auto& c : catalogue)
    if (c.type == type) return &c;
  return nullptr;
}

void AvatarChecker::Send(const std::string& target, const std::string& method, const std::string& args,
                         bool requireLazyAsset) {
  // On this route the receiver's name, the method and the arguments travel as one JSON message.
  // The single flag sets both requirements of the request. A missing API object is only logged;
  // the command is not sent directly in its place.
  if (useApiHandler) {
    ApiRequest request;
    request.gameObject = target;
    request.method = method;
    request.message = args;
    request.requireAvatar = requireLazyAsset;
    request.requireLazyAsset = requireLazyAsset;
    if (engine::GameObject* api = scene().Find(apiName))
      engine::SendMessage(*api, "Request", engine::json::ToText(request));
    else
      engine::Debug::LogError("AvatarChecker: no object \"" + apiName + "\"");
    return;
  }
  engine::GameObject* object = scene().Find(target);
  if (!object) {
    engine::Debug::LogError("AvatarChecker: no object \"" + target + "\"");
    return;
  }
  // Empty arguments are delivered as no argument at all, whereas the API route above keeps them as
  // an empty message.
  if (args.empty())
    engine::SendMessage(*object, method, std::nullopt);
  else
    engine::SendMessage(*object, method, args);
}

// The bundles are requested first, then gifting, then the avatar model, without waiting for an
// answer in between. avatarDefault is started before its Avatar() entry is read at the end.
void AvatarChecker::StartUp() {
  avatarDefault.Start();
  Manager("InitAssetBundle", baseAddress);
  // The catalogue's first gifting entry takes precedence over the plain "true". It goes through
  // ExecCommand, so avatarDefault sees it as well.
  if (const CheckerCommand* gifting = Find(ActionType::InitGifting); gifting && !gifting->units.empty())
    ExecCommand(ActionType::InitGifting, gifting->units.front());
  else
    Manager("InitGifting", "true");
  if (useCustomAvatarDefault)
    Manager("LoadAvatarModel", avatarDefault.Avatar().args);
  else
    Manager("LoadAvatarModel", defaultAvatar);
}

void AvatarChecker::ExecCommand(ActionType type, const CommandUnit& unit) {
  // avatarDefault gets to see each unit before it is sent, whether or not a receiver is then
  // found.
  avatarDefault.Parse(type, unit);
  const int t = static_cast<int>(type);
  // The range ends split the kinds by value: Scan lies below ManagerMax and goes to the manager,
  // Lipsync lies below AvatarMax and goes to the avatar object, DevMotion lies above both and
  // comes back to this object. IsAvailable repeats this choice, so the two must change together.
  const std::string& target = t < static_cast<int>(ActionType::ManagerMax)  ? managerName
                              : t < static_cast<int>(ActionType::AvatarMax) ? avatarName
                                                                            : gameObject().name();
  Send(target, unit.method, unit.args, type == ActionType::InitSingaro);
}

// Tells whether the command would find a handler right now: the receiver must exist and one of its
// components must list the method. The answer can change as objects and components come and go, so
// it should not be cached.
bool AvatarChecker::IsAvailable(ActionType type, const CommandUnit& unit) const {
  const int t = static_cast<int>(type);
  if (type == ActionType::ManagerMax || type == ActionType::AvatarMax || type == ActionType::DevMax) return false;
  const std::string& name = t < static_cast<int>(ActionType::ManagerMax)  ? managerName
                            : t < static_cast<int>(ActionType::AvatarMax) ? avatarName
                                                                          : gameObject().name();
  // The cast is there only because scene() is not callable on a const checker; the object is just
  // searched.
  const engine::GameObject* object = const_cast<AvatarChecker*>(this)->scene().Find(name);
  if (!object) return false;
  for (const auto& c : object->components())
    if (const engine::CommandTable* table = c->commands(); table && table->Find(unit.method)) return true;
  return false;
}

// Both filters concern part kinds only; units of other kinds all pass. The result holds copies in
// catalogue order, and is empty for a kind that the catalogue lacks.
std::vector<CommandUnit> AvatarChecker::FilteredUnits(ActionType type) const {
  std::vector<CommandUnit> out;
  const CheckerCommand* command = Find(type);
  if (!command) return out;
  for (const auto& u : command->units) {
    if (IsPartType(type) && genderFilter != 0) {
      const char g = GenderOf(u);
      // Each filter drops only the opposite letter, so with the male filter (1) an 'f' unit goes,
      // while shared 'c' units and those without a letter stay.
      if ((genderFilter == 1 && g == 'f') || (genderFilter == 2 && g == 'm')) continue;
    }
    // The third piece is cut at its first dot and split at "_". A three-part name such as
    // "head_f_002" stays whatever its number; "head_f_002_2.json" has four parts ending in 2 and
    // is dropped, while "head_f_002_1.json" stays. Units with fewer than three pieces also stay.
    if (IsPartType(type) && numberFilter == 1) {
      const auto pieces = Split(u.args, ',');
      if (pieces.size() >= 3) {
        std::string model = pieces[2];
        if (const auto dot = model.find('.'); dot != std::string::npos) model.resize(dot);
        const auto parts = Split(model, '_');
        if (parts.size() != 3 && engine::text::ParseInt(parts.back()).value_or(0) != 1) continue;
      }
    }
    out.push_back(u);
  }
  return out;
}

// Reads "Complete" or "Error" from the first field and the method from the third; the second is
// not used here. Lines of another shape are ignored.
void AvatarChecker::OnCallback(std::string_view line) {
  const auto fields = Split(line, ';');
  if (fields.size() < 3 || (fields[0] != "Complete" && fields[0] != "Error")) return;
  // An error counts as an answer too, so a waiting routine goes on after a failure. For
  // "Error;x;LoadPhotoBooth" the count rises by one and lastOk_ turns false; whoever cares about
  // success must read lastOk_ after the count has risen.
  ++answered_[fields[2]];
  lastOk_[fields[2]] = fields[0] == "Complete";
  if (fields[2] == "UpdateAllParts") ++updatesAnswered_;
  // A new model or new clothes bring their own clips: the preview is put back on the next frame.
  if (!preview_.empty() && fields[0] == "Complete" && (fields[2] == "LoadAvatarModel" || fields[2] == "UpdateAllParts"))
    scene().StartRoutine(*this, ReapplyPreview());
}

void AvatarChecker::SetEmulator(std::string_view text) {
  const auto pieces = Split(text, ':');
  if (pieces.size() != 2 || (pieces[1] != "true" && pieces[1] != "false")) {
    engine::Debug::LogError("SetEmulator: expected LipSync:true|false or FaceTrack:true|false");
    return;
  }
  // Without the manager object there is nothing to build an emulator on, so the call ends without
  // a change.
  engine::GameObject* manager = scene().Find(managerName);
  if (!manager) return;
  InputEmulator* emulator = nullptr;
  if (pieces[0] == "LipSync") {
    // The component is added and built on first use and reused afterwards, so switching it off and
    // on does not build it again. Switching off one that does not exist yet creates it first.
    emulator = gameObject().GetComponent<LipSyncEmulator>();
    if (!emulator) (emulator = &gameObject().AddComponent<LipSyncEmulator>())->Build(*manager);
  } else if (pieces[0] == "FaceTrack") {
    emulator = gameObject().GetComponent<FaceTrackEmulator>();
    if (!emulator) (emulator = &gameObject().AddComponent<FaceTrackEmulator>())->Build(*manager);
  } else {
    engine::Debug::LogError("SetEmulator: no emulator \"" + pieces[0] + "\"");
    return;
  }
  emulator->SetActive(pieces[1] == "true");
}

void AvatarChecker::SetAvatarIndex(std::string_view text) {
  // Only a slot the registry has becomes current; any other index is logged and changes nothing.
  const auto n = engine::text::ParseInt(text);
  AvatarSceneManager* manager = SceneManager();
  // The conditions run from left to right: the number must have parsed and both the manager and
  // its registry must exist before the slot is looked up. A null from any step ends in the same
  // error below.
  AvatarManager::Slot* slot = n && manager && manager->avatar() ? (*manager->avatar())[*n] : nullptr;
  if (!slot) {
    engine::Debug::LogError("SetAvatarIndex: no avatar slot " + std::string(text));
    return;
  }
  slot->SetCurrent();
  engine::Debug::Log("SetAvatarIndex: slot " + std::to_string(*n));
}

// The gender and number filters are independent and accept any letter case. Choosing male or
// female also loads the matching default avatar, so that the units offered fit the model on show;
// the other choices only change the filter.
void AvatarChecker::GenderFilter(std::string_view text) {
  const std::string t = Lower(text);
  if (t == "gender-all")
    genderFilter = 0;
  else if (t == "gender-male") {
    genderFilter = 1;
    Manager("LoadAvatarModel", defaultMaleAvatar);
  } else if (t == "gender-female") {
    genderFilter = 2;
    Manager("LoadAvatarModel", defaultAvatar);
  } else if (t == "number-all")
    numberFilter = 0;
  else if (t == "number-one")
    numberFilter = 1;
  else
    engine::Debug::LogError("GenderFilter: unknown filter \"" + std::string(text) + "\"");
}

// Draws one random unit per listed kind and joins their arguments with ":", the form in which
// UpdateAllParts is sent. Accessory is listed twice, so up to two are drawn, and both draws may
// hit the same unit.
std::string AvatarChecker::RandomParts(char gender) {
  std::string parts;
  const auto pick = [&](ActionType type) {
    std::vector<const CommandUnit*> fit;
    if (const CheckerCommand* c = Find(type))
      for (const auto& u : c->units) {
        // Shared 'c' units fit either gender. A unit without a letter fits only kinds that are not
        // parts; all kinds listed below are parts, so such units are not drawn at present.
        const char g = GenderOf(u);
        if (g == gender || g == 'c' || (g == 0 && !IsPartType(type))) fit.push_back(&u);
      }
    // A kind with nothing fitting is left out, so the result can be shorter or even empty. The
    // return also keeps fit.size() - 1 from wrapping around to a huge upper bound.
    if (fit.empty()) return;
    const CommandUnit* u = fit[std::uniform_int_distribution<size_t>(0, fit.size() - 1)(random_)];
    if (!parts.empty()) parts += ':';
    parts += u->args;
  };
  for (ActionType t :
       {ActionType::Head, ActionType::Nose, ActionType::FacePaint, ActionType::Eye, ActionType::Brow, ActionType::Mouth,
        ActionType::Hair, ActionType::Body, ActionType::Accessory, ActionType::Accessory, ActionType::Setup})
    pick(t);
  return parts;
}

void AvatarChecker::RandomAvatar(std::string_view text) {
  const auto n = engine::text::ParseInt(text);
  if (!n || *n < 0 || *n > 3) {
    engine::Debug::LogError("RandomAvatar: expected 0 to 3");
    return;
  }
  // Even numbers mean male and odd ones female; 0 and 1 dress one avatar, 2 and 3 start a series.
  // So 3 gives 'f' and 200 avatars.
  const char gender = *n % 2 == 0 ? 'm' : 'f';
  if (*n < 2) {
    Manager("UpdateAllParts", RandomParts(gender));
    return;
  }
  // Series would all wait on the same UpdateAllParts count, and an answer to one would also
  // release the other, so a second one is refused.
  if (seriesRunning_) {
    engine::Debug::LogWarning("RandomAvatar: a series is already running");
    return;
  }
  scene().StartRoutine(*this, Series(gender, 200));
}

// The count is taken when this wait begins, so only an answer counted later ends it. The method
// pointer is used across frames and must stay valid that long; the callers pass string literals.
engine::Routine AvatarChecker::WaitAnswer(const char* method) {
  const size_t before = answered_[method];
  co_await engine::WaitUntil([this, method, before] { return answered_[method] > before; });
}

engine::Routine AvatarChecker::Series(char gender, int count) {
  seriesRunning_ = true;
  for (int i = 0; i < count; ++i) {
    // Taken before the command goes out, so that an answer given during the send itself is still
    // noticed. If the count stands at 7, the wait ends at 8, and only then is the next avatar
    // dressed.
    const size_t before = answered_["UpdateAllParts"];
    Manager("UpdateAllParts", RandomParts(gender));
    co_await engine::WaitUntil([this, before] { return answered_["UpdateAllParts"] > before; });
  }
  seriesRunning_ = false;
  engine::Debug::Log("RandomAvatar: " + std::to_string(count) + " avatars dressed");
}

// The order matters: the booth is switched off and on and its avatars are cleared before the first
// push, and the preset is loaded only after all ten pushes.
void AvatarChecker::RandomPhotoBooth(std::string_view text) {
  Manager("InitPhotoBooth", "false");
  Manager("InitPhotoBooth", "true");
  Manager("ClearPhotoBoothAvatar");
  std::bernoulli_distribution male(0.5);
  for (int i = 0; i < 10; ++i) {
    const bool m = male(random_);
    // The model and its parts are separated by ";", because the parts already use ":" between
    // units and "," inside them. The model and the letter given to RandomParts come from the same
    // draw, so body and clothes match.
    Manager("PushPhotoBoothAvatar",
            std::string(m ? defaultMaleAvatar : defaultAvatar) + ";" + RandomParts(m ? 'm' : 'f'));
  }
  Manager("LoadPhotoBooth", std::string(text));
}

// "05.01. title" splits at the dots into index 5 and variant 1; the rest is not read, so a title
// may hold dots itself. Any integer passes as the variant, and only situation 5 looks at it.
void AvatarChecker::TestSituations(std::string_view text) {
  const auto pieces = Split(text, '.');
  const auto index = pieces.size() >= 2 ? engine::text::ParseInt(pieces[0]) : std::nullopt;
  const auto variant = pieces.size() >= 2 ? engine::text::ParseInt(pieces[1]) : std::nullopt;
  if (!index || !variant || *index < 0 || *index > 6) {
    engine::Debug::LogError("TestSituations: expected \"NN.VV. title\" with NN from 00 to 06");
    return;
  }
  scene().StartRoutine(*this, Situation(*index, *variant));
}

// Each case sends its commands in a fixed order and pauses only at its co_await lines; commands
// between two pauses go out back to back without waiting for answers. Changing an order or a pause
// changes what the case exercises.
engine::Routine AvatarChecker::Situation(int index, int variant) {
  switch (index) {
    case 0:  // Clear: a fresh cache, then the bundles and the default avatar again.
      Manager("UnloadAssetBundleCache");
      Manager("ClearAssetBundleCache", "-1");
      Manager("InitAssetBundle", baseAddress);
      // The avatar is requested only after the bundles have answered, unlike in cases 2 and 3,
      // which send both at once.
      co_await WaitAnswer("InitAssetBundle");
      Manager("LoadAvatarModel", defaultAvatar);
      break;
    case 1:  // Replay a whole stored state with the avatar hidden, on a clear background.
      Manager("SetAvatarActive", "false");
      Manager("SetBackground", "#FFFFFF00");
      Manager("UpdateAllParts", RandomParts('f'));
      Manager("SetHairColor", "#604b3c");
      Manager("SetSkinColor", "#FCF4EF");
      Manager("SetBoneScale", "f_Tiny_ShortNeck");
      Manager("SetEmotion", "happy");
      Manager("SetGender", "female");
      Manager("SetPlay", "Stand");
      // The avatar stays hidden until the parts have answered, so the half-dressed state is not
      // shown. The other settings are not waited for.
      co_await WaitAnswer("UpdateAllParts");
      Manager("SetAvatarActive", "true");
      break;
    case 2:  // Cancel: a parts update for another avatar while the first still loads.
      Manager("InitAssetBundle", baseAddress);
      Manager("LoadAvatarModel", defaultAvatar);
      Manager("InitGifting", "true");
      // A fixed time rather than an answer: the male parts are sent after five seconds even if the
      // earlier loading is still under way.
      co_await engine::WaitSeconds(5);
      Manager("UpdateAllParts", RandomParts('m'));
      break;
    case 3:  // Order: parts before the bundles and the avatar, then both.
      Manager("UpdateAllParts", RandomParts('f'));
      Manager("InitAssetBundle", baseAddress);
      Manager("LoadAvatarModel", defaultAvatar);
      co_await engine::WaitSeconds(5);
      break;
    case 4:  // A photo-booth pass, then back to the single avatar.
      Manager("InitPhotoBooth", "true");
      Manager("PushPhotoBoothAvatar", defaultAvatar + ";" + RandomParts('f'));
      Manager("PushPhotoBoothAvatar", defaultMaleAvatar + ";" + RandomParts('m'));
      Manager("LoadPhotoBooth", "PhotoBooth_001");
      // The booth is closed only once its load has answered; without this wait the closing
      // commands would follow straight after the load.
      co_await WaitAnswer("LoadPhotoBooth");
      Manager("InitPhotoBooth", "false");
      Manager("ClearPhotoBoothAvatar");
      Manager("LoadAvatarModel", defaultAvatar);
      break;
    case 5: {  // A timed tour, one command per second.
      // Collected first and sent by one loop below, so every entry gets the same pause. The list
      // has 28 entries, or 29 with the picture of variant 1, and so takes about as many seconds.
      std::vector<std::pair<std::string, std::string>> tour;
      for (const char* d : {"0.50", "1.00", "1.50", "2.00", "1.00"}) tour.emplace_back("SetCameraDolly", d);
      for (const char* v : {"x", "a", "i", "u", "e", "o"}) tour.emplace_back("SetMouthFigure", std::string(v) + ",1.0");
      for (const char* e : {"normal", "happy", "sad"}) tour.emplace_back("SetEmotion", e);
      for (int i = 1; i <= 3; ++i) {
        char pose[16];
        // The number is padded to three digits, so 1 gives "Pose_001", which with its terminator
        // fills 9 of the 16 bytes.
        std::snprintf(pose, sizeof pose, "Pose_%03d", i);
        tour.emplace_back("SetMotionTrigger", pose);
      }
      tour.emplace_back("SetMotionTrigger", "Pose_Reset");
      for (const char* m : {"Surprise_Start", "Goodbye_Start", "Sweet_Start"}) tour.emplace_back("SetMotionTrigger", m);
      for (const char* v : {"Wipe", "Round", "Default"}) tour.emplace_back("SetCameraView", v);
      for (const char* p : {"Game_Single", "Game_Double", "Stand"}) tour.emplace_back("SetPlay", p);
      tour.emplace_back("SetBackground", "#FFFFFF00,cutout,0.8,#00000000");
      if (variant == 1)
        tour.emplace_back("CaptureScreenshot", "0,512,512," + (outputFolder / "situation-05.png").string());
      for (const auto& [method, args] : tour) {
        Manager(method, args);
        co_await engine::WaitSeconds(1);
      }
      engine::Debug::Log("TestSituations: Done");
      break;
    }
    case 6:  // Body scale, a picture, and back.
      Manager("SetBoneScale", "m_Tall_LongNeck");
      // The pause gives the new scale time to show before the picture is requested; the one after
      // it keeps the scale from being set back too early.
      co_await engine::WaitSeconds(1);
      Manager("CaptureScreenshot", "0,512,512," + (outputFolder / "situation-06.png").string());
      co_await engine::WaitSeconds(1);
      Manager("SetBoneScale", "f_Tiny_ShortNeck");
      break;
    default: break;
  }
}

// Looked up afresh on each call, so a manager that was replaced or destroyed is not held on to.
// Null means that the object or its component is absent.
AvatarSceneManager* AvatarChecker::SceneManager() {
  engine::GameObject* object = scene().Find(managerName);
  return object ? object->GetComponent<AvatarSceneManager>() : nullptr;
}

// Logs the missing avatar under the caller's action name, so callers just return on null. A
// non-null result also means that SceneManager() found a manager.
Avatar* AvatarChecker::CurrentAvatar(const char* action) {
  AvatarSceneManager* manager = SceneManager();
  Avatar* avatar = manager && manager->avatar() ? manager->avatar()->current() : nullptr;
  if (!avatar) engine::Debug::LogError(std::string(action) + ": no current avatar");
  return avatar;
}

void AvatarChecker::PlayAnime(std::string_view text) {
  if (Lower(text) == "default") {
    // Forgetting the clip comes first and happens even without an avatar: OnCallback and a waiting
    // ReapplyPreview both test preview_, and would otherwise put the clip back.
    preview_.clear();
    previewClip_.reset();
    if (Avatar* avatar = CurrentAvatar("PlayAnime"))
      if (AvatarAnimatorController* controller = avatar->animatorController()) controller->Apply();
    return;
  }
  // A clip of the common bundle, by its asset name (".json" may be left off).
  const bool named = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
  AvatarSceneManager* manager = SceneManager();
  if (!named || !manager || !manager->assetLoader()) {
    engine::Debug::LogError(!named ? "PlayAnime: expected Default or a clip name"
                                   : "PlayAnime: the bundles are not initialised");
    return;
  }
  std::string asset(text);
  // "Wave" becomes "Wave.json", while "Wave.json" stays as it is. The length test comes first
  // because size() - 5 would wrap around for a shorter name.
  if (asset.size() < 5 || asset.compare(asset.size() - 5, 5, ".json") != 0) asset += ".json";
  // The load may finish after this component is gone, so the callback holds a Ref and tests it
  // before touching any member.
  engine::Ref<AvatarChecker> self(this);
  manager->assetLoader()->Load(
      "common", asset, AssetKind::Object,
      [self, asset](const std::shared_ptr<engine::Asset>& loaded) {
        if (!self) return;
        auto clip = std::dynamic_pointer_cast<engine::AnimationClip>(loaded);
        if (!clip) return engine::Debug::LogError("PlayAnime: " + asset + " is not an animation clip");
        // Name and clip are replaced together and only after a successful load, so a failed
        // request leaves the previous preview in force.
        self->preview_ = asset;
        self->previewClip_ = std::move(clip);
        self->ApplyPreview();
      },
      [asset](const std::string& error) { engine::Debug::LogError("PlayAnime: no clip " + asset + ": " + error); });
}

void AvatarChecker::ApplyPreview() {
  Avatar* avatar = CurrentAvatar("PlayAnime");
  AvatarAnimatorController* controller = avatar ? avatar->animatorController() : nullptr;
  if (!controller || !previewClip_) return;
  // The clip takes the idle motion's place in the controller the avatar plays.
  const engine::AnimatorController* base = controller->current.runtimes;
  // The overriding clips are filed under the base controller's name. Without a base controller the
  // lookup yields the end iterator, which leads to the error at the bottom.
  auto it = base ? controller->cache.proxyOverriders.find(base->name) : controller->cache.proxyOverriders.end();
  if (it != controller->cache.proxyOverriders.end())
    for (const auto& [key, own] : it->second)
      if (key == "idle" && own) {
        // The replacement is addressed by the name of the clip now paired with "idle", not by the
        // key. A pair without a clip is passed over, since it has no such name.
        controller->ReplaceClip(own->name, previewClip_);
        engine::Debug::Log("PlayAnime: " + preview_);
        return;
      }
  engine::Debug::LogError("PlayAnime: the avatar's controller has no idle motion to replace");
}

engine::Routine AvatarChecker::ReapplyPreview() {
  co_await engine::NextFrame();
  // Tested again because PlayAnime may have been told "Default" during the frame of waiting.
  if (!preview_.empty()) ApplyPreview();
}

void AvatarChecker::SetMockBack(std::string_view text) {
  const auto n = engine::text::ParseInt(text);
  if (!n || *n < -1 || *n >= MockBackground::kPictureCount) {
    engine::Debug::LogError("SetMockBack: expected -1 to " + std::to_string(MockBackground::kPictureCount - 1));
    return;
  }
  engine::GameObject* object = scene().Find("MockBack");
  MockBackground* back = object ? object->GetComponent<MockBackground>() : nullptr;
  // Hiding is handled before the camera is looked up, so it works in a scene without one, and it
  // does not create a background just to hide it.
  if (*n == -1) {
    if (back) back->Hide();
    return;
  }
  engine::Camera* camera = engine::Camera::Main(scene());
  if (!camera) {
    engine::Debug::LogError("SetMockBack: the scene has no main camera");
    return;
  }
  // Created once, under the name that the lookup above uses, so later calls find and reuse it.
  if (!back) back = &scene().CreateGameObject("MockBack").AddComponent<MockBackground>();
  back->Show(*camera, *n);
}

void AvatarChecker::ScreenshotAllAuto(std::string_view text) {
  // The kinds whose units can be photographed one by one; any other known kind is refused just
  // like an unknown name.
  static const ActionType kinds[] = {ActionType::Head,      ActionType::Nose,           ActionType::FacePaint,
                                     ActionType::Eye,       ActionType::Brow,           ActionType::Mouth,
                                     ActionType::Hair,      ActionType::Setup,          ActionType::Accessory,
                                     ActionType::HairColor, ActionType::SkinColor,      ActionType::BoneScale,
                                     ActionType::BustScale, ActionType::LoadPhotoBooth, ActionType::MotionTrigger};
  const auto type = ActionTypeFromName(text);
  if (!type || std::find(std::begin(kinds), std::end(kinds), *type) == std::end(kinds)) {
    engine::Debug::LogError("ScreenshotAllAuto: no picture series for \"" + std::string(text) + "\"");
    return;
  }
  // Two series would mix their scene changes and wait on the same capture count, so one could take
  // the other's picture for its own.
  if (screenshotsRunning_) {
    engine::Debug::LogWarning("ScreenshotAllAuto: a series is already running");
    return;
  }
  // The picture's path travels inside a comma-separated capture command.
  if (outputFolder.string().find(',') != std::string::npos) {
    engine::Debug::LogError("ScreenshotAllAuto: the output folder's path holds a \",\": " + outputFolder.string());
    return;
  }
  scene().StartRoutine(*this, Screenshots(*type));
}

engine::Routine AvatarChecker::Screenshots(ActionType type) {
  screenshotsRunning_ = true;
  const std::string category(ActionTypeName(type));
  const std::filesystem::path folder = outputFolder / "screenshots";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const CheckerCommand* command = Find(type);
  // A copy, because the series runs over many frames and the catalogue may change meanwhile;
  // references into it would not survive that.
  const std::vector<CommandUnit> units = command ? command->units : std::vector<CommandUnit>{};
  // A command that never answers must not stall the series: each wait ends after 10 s of frames.
  constexpr int kMaxFrames = 600;
  int saved = 0, failed = 0;
  // If the folder could not be made, the loop is skipped altogether. The error is reported below,
  // and the running flag is still cleared.
  for (size_t i = 0; i < units.size() && !ec; ++i) {
    const CommandUnit& unit = units[i];
    // Only these two methods are waited for by their answer; units with any other method get just
    // the settling frames.
    const char* answer = unit.method == "UpdateAllParts"   ? "UpdateAllParts"
                         : unit.method == "LoadPhotoBooth" ? "LoadPhotoBooth"
                                                           : nullptr;
    const size_t before = answer ? answered_[answer] : 0;
    ExecCommand(type, unit);
    if (answer) {
      // The count is tested before each frame, so an answer that came during the send costs no
      // waiting. At 60 frames a second, 600 frames make the 10 s.
      for (int f = 0; answered_[answer] <= before && f < kMaxFrames; ++f) co_await engine::NextFrame();
    }
    // Settle: motions play a little, colours and scales apply on the next frames.
    for (int f = 0; f < (type == ActionType::MotionTrigger ? 30 : 3); ++f) co_await engine::NextFrame();
    char name[32];
    // Numbers start at 1, so the first Head unit gives "Head_001.png". A number above 999 simply
    // takes more digits and still fits the buffer.
    std::snprintf(name, sizeof name, "_%03zu.png", i + 1);
    const std::string path = (folder / (category + name)).string();
    const size_t captured = answered_["CaptureScreenshot"];
    // The leading -1 is a negative avatar slot, which shows all avatars rather than one.
    Manager("CaptureScreenshot",
            "-1," + std::to_string(screenshotWidth) + "," + std::to_string(screenshotHeight) + "," + path);
    for (int f = 0; answered_["CaptureScreenshot"] <= captured && f < kMaxFrames; ++f) co_await engine::NextFrame();
    // Both tests are needed: after a timeout lastOk_ still holds the outcome of an earlier
    // capture, and a risen count alone may stand for an error.
    if (answered_["CaptureScreenshot"] > captured && lastOk_["CaptureScreenshot"]) {
      ++saved;
      engine::Debug::Log("ScreenshotAllAuto: " + path + " < " + unit.args);
    } else {
      ++failed;
      engine::Debug::LogError("ScreenshotAllAuto: no picture for " + unit.args);
    }
  }
  if (ec) engine::Debug::LogError("ScreenshotAllAuto: cannot make " + folder.string() + ": " + ec.message());
  screenshotsRunning_ = false;
  engine::Debug::Log("ScreenshotAllAuto: " + category + ": " + std::to_string(saved) + " pictures in " +
                     folder.string() + (failed ? ", " + std::to_string(failed) + " failed" : ""));
}

void AvatarChecker::OperatePvm(std::string_view text) {
  // Only the first comma separates, so "a,b,c" gives source "a" and destination "b,c". Without a
  // comma the whole text becomes the source and the destination stays empty, which is refused.
  const size_t comma = text.find(',');
  const std::string source(text.substr(0, comma));
  const std::string destination(comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1));
  if (source.empty() || destination.empty()) {
    engine::Debug::LogError("OperatePvm: expected a source address and a destination path separated by \",\"");
    return;
  }
  // Tested before the conversion starts, so a destination that cannot be written is reported
  // without doing that work.
  if (auto replaceable = engine::AtomicFile::CanReplace(destination); !replaceable) {
    engine::Debug::LogError("OperatePvm: " + replaceable.error());
    return;
  }
  Avatar* avatar = CurrentAvatar("OperatePvm");
  AvatarSceneManager* manager = SceneManager();
  // The manager needs no null test of its own, since a current avatar can only have come through
  // it.
  if (!avatar || !manager->vrmRuntime()) return;
  VrmPlimoData data = avatar->ToVrmData();
  // The data describes the current avatar, but its source is exchanged for the given address and
  // marked as encrypted before it is handed over.
  data.vrm.path = source;
  data.vrm.coder = VrmPlimoData::Coder::Encrypted;
  manager->vrmRuntime()->VrmToPvm(
      std::move(data),
      [destination](std::vector<uint8_t> bytes) {
        if (auto written = engine::AtomicFile::Write(destination, bytes))
          engine::Debug::Log("OperatePvm: " + std::to_string(bytes.size()) + " bytes > " + destination);
        else
          engine::Debug::LogError("OperatePvm: " + written.error());
      },
      [source](const std::string& error) { engine::Debug::LogError("OperatePvm: " + source + ": " + error); });
}

void AvatarChecker::ListBones() {
  Avatar* avatar = CurrentAvatar("ListBones");
  if (!avatar) return;
  const auto skins = avatar->gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
  for (engine::SkinnedMeshRenderer* skin : skins) {
    // The checker component stays on the mesh's object and is reused by later calls; Read runs
    // each time before the bones are listed.
    BoneChecker* checker = skin->gameObject().GetComponent<BoneChecker>();
    if (!checker) checker = &skin->gameObject().AddComponent<BoneChecker>();
    checker->Read();
    std::string list;
    for (const auto& bone : checker->bones) list += (list.empty() ? "" : ", ") + bone;
    engine::Debug::Log("ListBones: " + skin->gameObject().name() + " (" + std::to_string(checker->bones.size()) +
                       " bones): " + list);
  }
  engine::Debug::Log("ListBones: " + std::to_string(skins.size()) + " skinned meshes");
}

void AvatarChecker::SpringBones() {
  Avatar* avatar = CurrentAvatar("SpringBones");
  if (!avatar) return;
  SpringBoneSerializableObject saved;
  for (const engine::SpringBone* bone : avatar->gameObject().GetComponentsInChildren<engine::SpringBone>(true)) {
    saved.bones.push_back(SpringBoneParams::Serialize(*bone));
    engine::Debug::Log("SpringBones: " + engine::json::ToText(saved.bones.back()));
  }
  // The error code is not looked at: if the folder is missing, the write below fails and reports
  // it.
  std::error_code ec;
  std::filesystem::create_directories(outputFolder, ec);
  // The list is written even when the avatar has no spring bones, which replaces an earlier file
  // with an empty list.
  if (auto written = engine::AtomicFile::Write(
          springBonesPath(), engine::json::Write(SpringBoneSerializableObject::StaticType(), &saved).dump(1) + "\n");
      !written) {
    engine::Debug::LogError("SpringBones: " + written.error());
    return;
  }
  engine::Debug::Log("SpringBones: " + std::to_string(saved.bones.size()) + " spring bones > " +
                     springBonesPath().string());
}

void AvatarChecker::ApplySpringBones(std::string_view text) {
  const std::string mode = Lower(text);
  // Empty text is accepted and acts as strict, because only "loose" relaxes the matching below.
  if (mode != "" && mode != "strict" && mode != "loose") {
    engine::Debug::LogError("ApplySpringBones: expected strict or loose");
    return;
  }
  Avatar* avatar = CurrentAvatar("ApplySpringBones");
  if (!avatar) return;
  auto bytes = engine::ReadFile(springBonesPath());
  if (!bytes) {
    engine::Debug::LogError("ApplySpringBones: " + bytes.error());
    return;
  }
  // The view points into the bytes read above without copying them, so they must stay alive until
  // parsing is done.
  auto read = engine::json::FromText<SpringBoneSerializableObject>(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!read) {
    engine::Debug::LogError("ApplySpringBones: " + springBonesPath().string() + ": " + read.error());
    return;
  }
  const SpringBoneSerializableObject& saved = *read;
  const auto bones = avatar->gameObject().GetComponentsInChildren<engine::SpringBone>(true);
  size_t applied = 0;
  // Each bone takes the first saved entry that fits and then stops, so the order in the file
  // decides between several. One entry may serve several bones, and a bone without a match keeps
  // its values: with 5 bones and 3 matches the log says "3 of 5".
  for (engine::SpringBone* bone : bones)
    for (const auto& params : saved.bones)
      if (params.IsAppllicable(*bone, mode != "loose")) {
        params.Apply(*bone);
        ++applied;
        break;
      }
  engine::Debug::Log("ApplySpringBones: " + std::to_string(applied) + " of " + std::to_string(bones.size()) +
                     " spring bones set from " + springBonesPath().string());
}

}  // namespace avs
