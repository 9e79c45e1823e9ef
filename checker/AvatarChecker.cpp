#include "checker/AvatarChecker.h"

#include <algorithm>
#include <cctype>

#include "checker/AvatarCheckerUtility.h"
#include "checker/FaceTrackEmulator.h"
#include "checker/LipSyncEmulator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/json/JsonRecord.h"
#include "engine/log/Debug.h"
#include "engine/text/Text.h"
#include "scene/ApiRequest.h"

namespace avs {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == separator) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

bool IsPartType(ActionType t) { return static_cast<int>(t) <= static_cast<int>(ActionType::Accessory); }

// The gender letter of a part unit's asset (the piece after the first "_" of the bundle name).
char GenderOf(const CommandUnit& unit) {
  const auto pieces = Split(unit.args, ',');
  if (pieces.size() < 2) return 0;
  const auto parts = Split(pieces[1], '_');
  return parts.size() > 1 && parts[1].size() == 1 ? parts[1][0] : 0;
}

}  // namespace

const engine::CommandTable& AvatarChecker::Commands() {
  static const engine::CommandTable table = engine::CommandTable()
                                                .Add("SetEmulator", &AvatarChecker::SetEmulator, "LipSync|FaceTrack:true|false")
                                                .Add("SetAvatarIndex", &AvatarChecker::SetAvatarIndex, "avatar slot")
                                                .Add("GenderFilter", &AvatarChecker::GenderFilter, "Gender-All ... Number-One")
                                                .Add("RandomAvatar", &AvatarChecker::RandomAvatar, "0 to 3")
                                                .Add("RandomPhotoBooth", &AvatarChecker::RandomPhotoBooth, "preset name")
                                                .Add("TestSituations", &AvatarChecker::TestSituations, "NN.VV. title");
  return table;
}

const CheckerCommand* AvatarChecker::Find(ActionType type) const {
  for (const auto& c : catalogue)
    if (c.type == type) return &c;
  return nullptr;
}

void AvatarChecker::Send(const std::string& target, const std::string& method, const std::string& args,
                         bool requireLazyAsset) {
  if (useApiHandler) {
    ApiRequest request;
    request.gameObject = target;
    request.method = method;
    request.message = args;
    request.requireAvatar = requireLazyAsset;
    request.requireLazyAsset = requireLazyAsset;
    if (engine::GameObject* api = scene().Find(apiName)) engine::SendMessage(*api, "Request", engine::json::ToText(request));
    else engine::Debug::LogError("AvatarChecker: no object \"" + apiName + "\"");
    return;
  }
  engine::GameObject* object = scene().Find(target);
  if (!object) {
    engine::Debug::LogError("AvatarChecker: no object \"" + target + "\"");
    return;
  }
  if (args.empty()) engine::SendMessage(*object, method, std::nullopt);
  else engine::SendMessage(*object, method, args);
}

void AvatarChecker::ExecCommand(ActionType type, const CommandUnit& unit) {
  const int t = static_cast<int>(type);
  const std::string& target = t < static_cast<int>(ActionType::ManagerMax)  ? managerName
                              : t < static_cast<int>(ActionType::AvatarMax) ? avatarName
                                                                             : gameObject().name();
  Send(target, unit.method, unit.args, type == ActionType::InitSingaro);
}

bool AvatarChecker::IsAvailable(ActionType type, const CommandUnit& unit) const {
  const int t = static_cast<int>(type);
  if (type == ActionType::ManagerMax || type == ActionType::AvatarMax || type == ActionType::DevMax) return false;
  const std::string& name = t < static_cast<int>(ActionType::ManagerMax)  ? managerName
                            : t < static_cast<int>(ActionType::AvatarMax) ? avatarName
                                                                           : gameObject().name();
  const engine::GameObject* object = const_cast<AvatarChecker*>(this)->scene().Find(name);
  if (!object) return false;
  for (const auto& c : object->components())
    if (const engine::CommandTable* table = c->commands(); table && table->Find(unit.method)) return true;
  return false;
}

std::vector<CommandUnit> AvatarChecker::FilteredUnits(ActionType type) const {
  std::vector<CommandUnit> out;
  const CheckerCommand* command = Find(type);
  if (!command) return out;
  for (const auto& u : command->units) {
    if (IsPartType(type) && genderFilter != 0) {
      const char g = GenderOf(u);
      if ((genderFilter == 1 && g == 'f') || (genderFilter == 2 && g == 'm')) continue;
    }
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

void AvatarChecker::OnCallback(std::string_view line) {
  const auto fields = Split(line, ';');
  if (fields.size() < 3 || (fields[0] != "Complete" && fields[0] != "Error")) return;
  ++answered_[fields[2]];
  if (fields[2] == "UpdateAllParts") ++updatesAnswered_;
}

void AvatarChecker::SetEmulator(std::string_view text) {
  const auto pieces = Split(text, ':');
  if (pieces.size() != 2 || (pieces[1] != "true" && pieces[1] != "false")) {
    engine::Debug::LogError("SetEmulator: expected LipSync:true|false or FaceTrack:true|false");
    return;
  }
  engine::GameObject* manager = scene().Find(managerName);
  if (!manager) return;
  InputEmulator* emulator = nullptr;
  if (pieces[0] == "LipSync") {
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
  // The scene's slots are its own; the checker selects a slot through the scene's commands only, so
  // an index is accepted only within the slots the tool knows (0 to 3) and logged otherwise.
  const auto n = engine::text::ParseInt(text);
  if (!n || *n < 0 || *n > 3) {
    engine::Debug::LogError("SetAvatarIndex: no avatar slot " + std::string(text));
    return;
  }
  engine::Debug::Log("SetAvatarIndex: slot " + std::to_string(*n));
}

void AvatarChecker::GenderFilter(std::string_view text) {
  const std::string t = Lower(text);
  if (t == "gender-all") genderFilter = 0;
  else if (t == "gender-male") {
    genderFilter = 1;
    Manager("LoadAvatarModel", defaultMaleAvatar);
  } else if (t == "gender-female") {
    genderFilter = 2;
    Manager("LoadAvatarModel", defaultAvatar);
  } else if (t == "number-all") numberFilter = 0;
  else if (t == "number-one") numberFilter = 1;
  else engine::Debug::LogError("GenderFilter: unknown filter \"" + std::string(text) + "\"");
}

std::string AvatarChecker::RandomParts(char gender) {
  std::string parts;
  const auto pick = [&](ActionType type) {
    std::vector<const CommandUnit*> fit;
    if (const CheckerCommand* c = Find(type))
      for (const auto& u : c->units) {
        const char g = GenderOf(u);
        if (g == gender || g == 'c' || (g == 0 && !IsPartType(type))) fit.push_back(&u);
      }
    if (fit.empty()) return;
    const CommandUnit* u = fit[std::uniform_int_distribution<size_t>(0, fit.size() - 1)(random_)];
    if (!parts.empty()) parts += ':';
    parts += u->args;
  };
  for (ActionType t : {ActionType::Head, ActionType::Nose, ActionType::FacePaint, ActionType::Eye, ActionType::Brow,
                       ActionType::Mouth, ActionType::Hair, ActionType::Body, ActionType::Accessory,
                       ActionType::Accessory, ActionType::Setup})
    pick(t);
  return parts;
}

void AvatarChecker::RandomAvatar(std::string_view text) {
  const auto n = engine::text::ParseInt(text);
  if (!n || *n < 0 || *n > 3) {
    engine::Debug::LogError("RandomAvatar: expected 0 to 3");
    return;
  }
  const char gender = *n % 2 == 0 ? 'm' : 'f';
  if (*n < 2) {
    Manager("UpdateAllParts", RandomParts(gender));
    return;
  }
  if (seriesRunning_) {
    engine::Debug::LogWarning("RandomAvatar: a series is already running");
    return;
  }
  scene().StartRoutine(*this, Series(gender, 200));
}

engine::Routine AvatarChecker::WaitAnswer(const char* method) {
  const size_t before = answered_[method];
  co_await engine::WaitUntil([this, method, before] { return answered_[method] > before; });
}

engine::Routine AvatarChecker::Series(char gender, int count) {
  seriesRunning_ = true;
  for (int i = 0; i < count; ++i) {
    const size_t before = answered_["UpdateAllParts"];
    Manager("UpdateAllParts", RandomParts(gender));
    co_await engine::WaitUntil([this, before] { return answered_["UpdateAllParts"] > before; });
  }
  seriesRunning_ = false;
  engine::Debug::Log("RandomAvatar: " + std::to_string(count) + " avatars dressed");
}

void AvatarChecker::RandomPhotoBooth(std::string_view text) {
  Manager("InitPhotoBooth", "false");
  Manager("InitPhotoBooth", "true");
  Manager("ClearPhotoBoothAvatar");
  std::bernoulli_distribution male(0.5);
  for (int i = 0; i < 10; ++i) {
    const bool m = male(random_);
    Manager("PushPhotoBoothAvatar", std::string(m ? defaultMaleAvatar : defaultAvatar) + ";" + RandomParts(m ? 'm' : 'f'));
  }
  Manager("LoadPhotoBooth", std::string(text));
}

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

engine::Routine AvatarChecker::Situation(int index, int variant) {
  switch (index) {
    case 0:  // Clear: a fresh cache, then the bundles and the default avatar again.
      Manager("UnloadAssetBundleCache");
      Manager("ClearAssetBundleCache", "-1");
      Manager("InitAssetBundle", baseAddress);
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
      co_await WaitAnswer("UpdateAllParts");
      Manager("SetAvatarActive", "true");
      break;
    case 2:  // Cancel: a parts update for another avatar while the first still loads.
      Manager("InitAssetBundle", baseAddress);
      Manager("LoadAvatarModel", defaultAvatar);
      Manager("InitGifting", "true");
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
      co_await WaitAnswer("LoadPhotoBooth");
      Manager("InitPhotoBooth", "false");
      Manager("ClearPhotoBoothAvatar");
      Manager("LoadAvatarModel", defaultAvatar);
      break;
    case 5: {  // A timed tour, one command per second.
      std::vector<std::pair<std::string, std::string>> tour;
      for (const char* d : {"0.50", "1.00", "1.50", "2.00", "1.00"}) tour.emplace_back("SetCameraDolly", d);
      for (const char* v : {"x", "a", "i", "u", "e", "o"}) tour.emplace_back("SetMouthFigure", std::string(v) + ",1.0");
      for (const char* e : {"normal", "happy", "sad"}) tour.emplace_back("SetEmotion", e);
      for (int i = 1; i <= 3; ++i) {
        char pose[16];
        std::snprintf(pose, sizeof pose, "Pose_%03d", i);
        tour.emplace_back("SetMotionTrigger", pose);
      }
      tour.emplace_back("SetMotionTrigger", "Pose_Reset");
      for (const char* m : {"Surprise_Start", "Goodbye_Start", "Sweet_Start"}) tour.emplace_back("SetMotionTrigger", m);
      for (const char* v : {"Wipe", "Round", "Default"}) tour.emplace_back("SetCameraView", v);
      for (const char* p : {"Game_Single", "Game_Double", "Stand"}) tour.emplace_back("SetPlay", p);
      tour.emplace_back("SetBackground", "#FFFFFF00,cutout,0.8,#00000000");
      if (variant == 1) tour.emplace_back("CaptureScreenshot", "0,512,512,/tmp/avatar-checker-tour.png");
      for (const auto& [method, args] : tour) {
        Manager(method, args);
        co_await engine::WaitSeconds(1);
      }
      engine::Debug::Log("TestSituations: Done");
      break;
    }
    case 6:  // Body scale, a picture, and back.
      Manager("SetBoneScale", "m_Tall_LongNeck");
      co_await engine::WaitSeconds(1);
      Manager("CaptureScreenshot", "0,512,512,/tmp/avatar-checker-scale.png");
      co_await engine::WaitSeconds(1);
      Manager("SetBoneScale", "f_Tiny_ShortNeck");
      break;
    default:
      break;
  }
}

}  // namespace avs
