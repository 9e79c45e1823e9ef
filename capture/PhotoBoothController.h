#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/PhotoBoothVariant.h"
#include "view/CameraController.h"
#include "view/PhotoBoothGroupTarget.h"

namespace avs {

class AvatarManager;

// The photo booth's state: whether it is on, the camera mode to return to, the booth content and
// the avatar descriptions pushed for the next group picture.
class PhotoBoothController {
 public:
  // One booth request: the preset and a copy of the descriptions pushed when it was made.
  struct Command {
    std::string presetName;
    std::vector<std::string> avatars;
    // The description for place `index`; the first one past the end (empty when none was pushed).
    const std::string& GetAvatar(size_t index) const;
  };

  // The booth content; null forgets it (a cleared common asset).
  void Init(std::shared_ptr<const PhotoBoothVariant> variant) { variant_ = std::move(variant); }
  bool isReady() const { return variant_ != nullptr; }
  PhotoBoothVariant::BoneDynamics dynamics() const { return variant_ ? variant_->dynamics : PhotoBoothVariant::BoneDynamics{}; }

  // Switches the booth on or off (a repeat does nothing): on, the camera goes to PhotoBooth mode;
  // off, back to the mode it had before.
  void Start(bool active, CameraController::Mode current, const std::function<void(CameraController::Mode)>& switchMode);
  bool active() const { return active_; }

  void PushAvatar(std::string description) { loadAvatars_.push_back(std::move(description)); }
  void ClearAvatar() { loadAvatars_.clear(); }
  const std::vector<std::string>& loadAvatars() const { return loadAvatars_; }

  Command ParseCommand(std::string presetName) const { return {std::move(presetName), loadAvatars_}; }
  // The preset of that name (null when the content lacks it or is not there).
  const PhotoBoothPreset* GetPreset(const Command& request) const;
  // How many places are filled: the pushed count (at most the places) with usePushedCount, else
  // every place, or none when nothing was pushed.
  int GetCount(const PhotoBoothPreset& preset, const Command& request) const;
  // The face and body of each filled place's avatar; places without an avatar give none.
  static std::vector<PhotoBoothGroupTarget> GetTargets(const PhotoBoothPreset& preset, const AvatarManager& avatars,
                                                       int count);
  static CameraController::State CameraState(const PhotoBoothPreset::Camera& camera);

 private:
  std::shared_ptr<const PhotoBoothVariant> variant_;
  std::vector<std::string> loadAvatars_;
  bool active_ = false;
  CameraController::Mode prev_ = CameraController::Mode::Default;
};

}  // namespace avs
