#pragma once
#include <optional>
#include <string_view>

namespace avs {

// The command kinds of the checker's catalogue, in catalogue order. Below ManagerMax they go to the
// scene manager's object, below AvatarMax to the avatar object (the live-input handler), the rest to
// the checker itself. The *Max members end a range and carry no command.
enum class ActionType : int {
  Head, Nose, FacePaint, Eye, Brow, Mouth, Body, Tops, Bottoms, Socks, Shoes, Hair, Setup, Accessory,
  HairColor, SkinColor, BoneScale, BustScale, Persona, Gender, Emotion, Play, CameraView, CameraDolly,
  Background, Gaze, TrackerActive, TrackerTarget, Mimic, InitPhotoBooth, PushPBAvatar, ClearPBAvatar,
  LoadPhotoBooth, MotionTrigger, MouthFigure, EyeFigure, LoadAvatar, LoadVrmRuntime, AvatarActive,
  EffectTrigger, InitOption, InitAssetBundle, UnloadAssetBundle, ClearAssetBundle, InitGifting, InitSingaro,
  CaptureScreenshot, SaveVrm, Fps, Scan, ManagerMax,
  Lipsync, Eyesync, AnimationTrigger, AvatarMax,
  DevMotion, DevScreenShot, DevMockBack, DevGenderFilter, DevSituations, DevAvatarIndex, DevRandomAvatar,
  DevRandomPhotoBooth, DevEmulator, DevPvm, DevMax,
};

constexpr int kActionTypeCount = static_cast<int>(ActionType::DevMax) + 1;

std::string_view ActionTypeName(ActionType type);
std::optional<ActionType> ActionTypeFromName(std::string_view name);

}  // namespace avs
