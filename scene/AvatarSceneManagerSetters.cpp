// The scene manager's setters: each parses its argument and hands the value to the current avatar.
#include "common/Utility.h"
#include "engine/log/Debug.h"
#include "engine/text/Text.h"
#include "motion/FaceTracker.h"
#include "scene/AvatarSceneManager.h"

namespace avs {

namespace {

// Turns text arguments into typed values and passes them to the current avatar. The setters share
// one pattern: read the text, ask CurrentAvatarFor for the avatar, and do nothing more if there is
// none. A missing avatar or common asset is logged but still returns success; a failed result
// means the text could not be read. Hair colour, skin colour and bone scale also need the common
// asset, which this helper checks.
bool NeedsCommon(const AvatarCommonAsset* common, std::string_view setter) {
  if (common) return true;
  engine::Debug::LogError(std::string(setter) + ": the common asset is not loaded; ignored");
  return false;
}

}  // namespace

engine::Result<void> AvatarSceneManager::SetHairColor(std::string_view command) {
  const engine::Color color = Utility::MustParseHtmlString(command);
  Avatar* avatar = CurrentAvatarFor("SetHairColor");
  // The avatar is tested first, so with neither avatar nor common asset only the missing avatar is
  // logged.
  if (avatar && NeedsCommon(common_.get(), "SetHairColor")) avatar->SetHairColor(color);
  return {};
}

engine::Result<void> AvatarSceneManager::SetSkinColor(std::string_view command) {
  const engine::Color color = Utility::MustParseHtmlString(command);
  Avatar* avatar = CurrentAvatarFor("SetSkinColor");
  if (avatar && NeedsCommon(common_.get(), "SetSkinColor")) avatar->SetSkinColor(color);
  return {};
}

engine::Result<void> AvatarSceneManager::SetBoneScale(std::string_view command) {
  Avatar* avatar = CurrentAvatarFor("SetBoneScale");
  if (avatar && NeedsCommon(common_.get(), "SetBoneScale")) avatar->SetBoneScale(command);
  return {};
}

engine::Result<void> AvatarSceneManager::SetBustScale(std::string_view command) {
  // Unlike the bone scale, this does not wait for the common asset.
  if (Avatar* avatar = CurrentAvatarFor("SetBustScale")) avatar->SetBustScale(command);
  return {};
}

engine::Result<void> AvatarSceneManager::SetPersona(std::string_view command) {
  if (Avatar* avatar = CurrentAvatarFor("SetPersona")) avatar->SetPersona(command);
  return {};
}

engine::Result<void> AvatarSceneManager::SetEmotion(std::string_view command) {
  // Splits at the first comma only: "Normal,x,y" gives the word "Normal" and the sub-word "x,y",
  // which falls back to All if no such name exists. Without a comma the whole text is the word and
  // the sub-word is empty.
  const size_t comma = command.find(',');
  const std::string_view word = command.substr(0, comma);
  const std::string_view subWord = comma == std::string_view::npos ? std::string_view() : command.substr(comma + 1);
  // Unknown names mean the defaults: Normal, for the whole face and body.
  const EmotionType emotion = EmotionTypeNamed(word).value_or(EmotionType::Normal);
  const EmotionSubType sub = EmotionSubTypeNamed(subWord).value_or(EmotionSubType::All);
  if (Avatar* avatar = CurrentAvatarFor("SetEmotion")) avatar->SetEmotion(emotion, sub);
  return {};
}

engine::Result<void> AvatarSceneManager::SetGender(std::string_view command) {
  // An unknown name is not an error; it sets Female.
  const Gender gender = GenderNamed(command).value_or(Gender::Female);
  if (Avatar* avatar = CurrentAvatarFor("SetGender")) avatar->SetGender(gender);
  return {};
}

engine::Result<void> AvatarSceneManager::SetPlay(std::string_view command) {
  const auto play = PlayNamed(command);
  // There is no default here: an unknown name fails and the avatar keeps its play mode.
  if (!play) return engine::Fail("no play mode named \"" + std::string(command) + "\"");
  if (Avatar* avatar = CurrentAvatarFor("SetPlay")) avatar->SetPlay(*play);
  return {};
}

engine::Result<void> AvatarSceneManager::SetGaze(std::string_view command) {
  // Only the exact text "true" switches it on; "True" or "1" switches it off.
  if (Avatar* avatar = CurrentAvatarFor("SetGaze")) avatar->SetGaze(command == "true");
  return {};
}

engine::Result<void> AvatarSceneManager::SetTrackerActive(std::string_view command) {
  if (Avatar* avatar = CurrentAvatarFor("SetTrackerActive")) avatar->SetTrackerActive(command == "true");
  return {};
}

engine::Result<void> AvatarSceneManager::SetTrackerTarget(std::string_view command) {
  const auto track = FaceTracker::ParseTrack(command);
  if (!track) return engine::Fail(track.error());  // the previous target stays
  if (Avatar* avatar = CurrentAvatarFor("SetTrackerTarget")) avatar->SetTrackerTarget(*track);
  return {};
}

engine::Result<void> AvatarSceneManager::SetAvatarActive(std::string_view command) {
  // Same exact match as SetGaze, so any other text deactivates the avatar.
  if (Avatar* avatar = CurrentAvatarFor("SetAvatarActive")) avatar->SetActive(command == "true");
  return {};
}

engine::Result<void> AvatarSceneManager::SetMimic(std::string_view command) {
  // An unknown name ends up as None, so a misspelt mode replaces the current one instead of
  // leaving it.
  const MimicMode mode = MimicModeNamed(command).value_or(MimicMode::None);
  if (Avatar* avatar = CurrentAvatarFor("SetMimic")) avatar->SetMimic(mode);
  return {};
}

// Takes a key and a number, and ignores whatever follows a second comma: "A,0.5,9" sets key "A" to
// 0.5. Both the missing comma and the bad number are reported before the avatar is looked up.
engine::Result<void> AvatarSceneManager::SetMouthFigure(std::string_view command) {
  const size_t comma = command.find(',');
  if (comma == std::string_view::npos) {
    return engine::Fail("needs a mouth key and a number");
  }
  const std::string_view key = command.substr(0, comma);
  std::string_view number = command.substr(comma + 1);
  // With no second comma, find gives npos and the whole remainder is kept.
  number = number.substr(0, number.find(','));
  auto value = engine::text::ParseFloat(number);
  if (!value) return engine::Fail("not a number: \"" + std::string(number) + "\"");
  if (Avatar* avatar = CurrentAvatarFor("SetMouthFigure")) avatar->SetMouthFigure(key, *value);
  return {};
}

engine::Result<void> AvatarSceneManager::SetEyeFigure(std::string_view command) {
  // Both numbers must parse, so one bad value leaves both eyes as they were.
  const auto eyes = engine::text::ParseFloatPair(command);
  if (!eyes) return engine::Fail("not a number: \"" + std::string(command) + "\"");
  if (Avatar* avatar = CurrentAvatarFor("SetEyeFigure")) avatar->SetEyeFigure(eyes->first, eyes->second);
  return {};
}

// Passes the text on unparsed and has no result to return. It is not among the updater's named
// setters.
void AvatarSceneManager::SetMotionTrigger(std::string_view command) {
  if (Avatar* avatar = CurrentAvatarFor("SetMotionTrigger")) avatar->SetMotionTrigger(command);
}

}  // namespace avs
