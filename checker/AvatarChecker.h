#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "checker/AvatarCheckerDefault.h"
#include "checker/CheckerCommand.h"
#include "engine/core/Component.h"
#include "engine/messaging/CommandTable.h"
#include "engine/time/Routine.h"

namespace engine {
class AnimationClip;
}

namespace avs {

class Avatar;
class AvatarSceneManager;

// The developer tool's component: plays the host. It sends every command of its catalogue to the
// scene exactly as the host would (by name, or as a queued request to "Api" when `useApiHandler`),
// and adds developer actions of its own, registered as commands of this component only, so they
// exist in the checker's build and nowhere else. It checks nothing the scene reports: failures show
// in the scene's log and callback lines.
class AvatarChecker final : public engine::Behaviour {
 public:
  using ActionType = avs::ActionType;

  std::string managerName = "AvatarSceneManager";
  std::string avatarName = "AvatarSceneManager";  // the live-input handler sits on the manager's object
  std::string apiName = "Api";
  bool useApiHandler = false;
  std::string baseAddress;  // the catalogue's bundle base address
  std::string defaultAvatar = "avatar_f_model,Avatar.prefab";
  std::string defaultMaleAvatar = "avatar_m_model,Avatar.prefab";
  int genderFilter = 0;                   // 0 all, 1 male, 2 female
  int numberFilter = 0;                   // 0 all, 1 first variant only
  std::vector<CheckerCommand> catalogue;  // the commands the tool offers
  // Where the tool writes what it makes (screenshot series, saved spring-bone settings).
  std::filesystem::path outputFolder = std::filesystem::temp_directory_path() / "avatar-checker";
  int screenshotWidth = 512;
  int screenshotHeight = 512;
  // The remembered default avatar; start-up loads it when useCustomAvatarDefault is set.
  AvatarCheckerDefault avatarDefault;
  bool useCustomAvatarDefault = true;

  // The host's start-up: the bundles, gifting, and the remembered (or built-in) default avatar.
  void StartUp();

  void ExecCommand(ActionType type, const CommandUnit& unit);
  // True when the command's target has it: commands of parts not built show as unavailable.
  bool IsAvailable(ActionType type, const CommandUnit& unit) const;
  // The units of a command kind the filters let through.
  std::vector<CommandUnit> FilteredUnits(ActionType type) const;
  // Every callback line the host side receives (random series wait on them).
  void OnCallback(std::string_view line);

  // Developer actions (each takes the argument text).
  void PlayAnime(std::string_view text);
  void ScreenshotAllAuto(std::string_view text);
  void SetMockBack(std::string_view text);
  void OperatePvm(std::string_view text);
  void SetEmulator(std::string_view text);
  void SetAvatarIndex(std::string_view text);
  void GenderFilter(std::string_view text);
  void RandomAvatar(std::string_view text);
  void RandomPhotoBooth(std::string_view text);
  void TestSituations(std::string_view text);

  // Content aids: the bone lists of the current avatar's skinned meshes, its spring-bone settings
  // (logged and saved as outputFolder/springbones.json) and applying that file back ("strict":
  // only equal bone paths; "loose": either path containing the other). Results go to the log.
  void ListBones();
  void SpringBones();
  void ApplySpringBones(std::string_view text);
  std::filesystem::path springBonesPath() const { return outputFolder / "springbones.json"; }

  static const engine::CommandTable& Commands();
  const engine::CommandTable* commands() const override { return &Commands(); }

  // A random avatar's parts of one gender ('f' or 'm'), as one UpdateAllParts argument.
  std::string RandomParts(char gender);
  size_t updatesAnswered() const { return updatesAnswered_; }
  bool seriesRunning() const { return seriesRunning_; }
  bool screenshotsRunning() const { return screenshotsRunning_; }

 private:
  void Send(const std::string& target, const std::string& method, const std::string& args,
            bool requireLazyAsset = false);
  void Manager(const std::string& method, const std::string& args = {}) { Send(managerName, method, args); }
  const CheckerCommand* Find(ActionType type) const;
  engine::Routine Series(char gender, int count);
  engine::Routine Situation(int index, int variant);
  engine::Routine WaitAnswer(const char* method);
  engine::Routine Screenshots(ActionType type);
  engine::Routine ReapplyPreview();
  AvatarSceneManager* SceneManager();
  // The current avatar, or null with an error naming `action` logged.
  Avatar* CurrentAvatar(const char* action);
  void ApplyPreview();

  std::mt19937 random_{std::random_device{}()};
  size_t updatesAnswered_ = 0;
  std::map<std::string, size_t, std::less<>> answered_;  // Complete or Error lines per method
  std::map<std::string, bool, std::less<>> lastOk_;      // whether the last answer per method was Complete
  bool seriesRunning_ = false;
  bool screenshotsRunning_ = false;
  std::string preview_;  // the clip PlayAnime plays; empty: the avatar's own
  std::shared_ptr<const engine::AnimationClip> previewClip_;
};

}  // namespace avs
