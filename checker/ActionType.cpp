/*
 * Maps command kinds to their names and back through one table indexed by the enum value.
 */
#include "checker/ActionType.h"

#include <array>

namespace avs {

namespace {
// Entry i names the kind of value i, so a new kind needs its name at the same position. A list
// that is too short still compiles and leaves empty names at its end.
constexpr std::array<std::string_view, kActionTypeCount> kNames = {
    "Head", "Nose", "FacePaint", "Eye", "Brow", "Mouth", "Body", "Tops", "Bottoms", "Socks", "Shoes", "Hair", "Setup",
    "Accessory", "HairColor", "SkinColor", "BoneScale", "BustScale", "Persona", "Gender", "Emotion", "Play",
    "CameraView", "CameraDolly", "Background", "Gaze", "TrackerActive", "TrackerTarget", "Mimic", "InitPhotoBooth",
    "PushPBAvatar", "ClearPBAvatar", "LoadPhotoBooth", "MotionTrigger", "MouthFigure", "EyeFigure", "LoadAvatar",
    "LoadVrmRuntime", "AvatarActive", "EffectTrigger", "InitOption", "InitAssetBundle", "UnloadAssetBundle",
    "ClearAssetBundle", "InitGifting", "InitSingaro", "CaptureScreenshot", "SaveVrm", "Fps", "Scan", "ManagerMax",
    "Lipsync", "Eyesync", "AnimationTrigger", "AvatarMax", "DevMotion", "DevScreenShot", "DevMockBack",
    "DevGenderFilter", "DevSituations", "DevAvatarIndex", "DevRandomAvatar", "DevRandomPhotoBooth", "DevEmulator",
    "DevPvm", "DevMax"};
}  // namespace

// A value outside the table gives an empty name.
std::string_view ActionTypeName(ActionType type) {
  const int i = static_cast<int>(type);
  return i >= 0 && i < kActionTypeCount ? kNames[static_cast<size_t>(i)] : std::string_view();
}

// The match is exact and case-sensitive: "Head" is found, "head" is not. Range ends such as
// "ManagerMax" are found too.
std::optional<ActionType> ActionTypeFromName(std::string_view name) {
  for (int i = 0; i < kActionTypeCount; ++i)
    if (kNames[static_cast<size_t>(i)] == name) return static_cast<ActionType>(i);
  return std::nullopt;
}

}  // namespace avs
