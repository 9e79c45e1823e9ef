#pragma once
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "checker/CheckerCommand.h"
#include "engine/core/Component.h"
#include "engine/messaging/CommandTable.h"
#include "engine/time/Routine.h"

namespace avs {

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
  int genderFilter = 0;  // 0 all, 1 male, 2 female
  int numberFilter = 0;  // 0 all, 1 first variant only
  std::vector<CheckerCommand> catalogue;  // the commands the tool offers

  void ExecCommand(ActionType type, const CommandUnit& unit);
  // True when the command's target has it: commands of parts not built show as unavailable.
  bool IsAvailable(ActionType type, const CommandUnit& unit) const;
  // The units of a command kind the filters let through.
  std::vector<CommandUnit> FilteredUnits(ActionType type) const;
  // Every callback line the host side receives (random series wait on them).
  void OnCallback(std::string_view line);

  // Developer actions (each takes the argument text).
  void SetEmulator(std::string_view text);
  void SetAvatarIndex(std::string_view text);
  void GenderFilter(std::string_view text);
  void RandomAvatar(std::string_view text);
  void RandomPhotoBooth(std::string_view text);
  void TestSituations(std::string_view text);

  static const engine::CommandTable& Commands();
  const engine::CommandTable* commands() const override { return &Commands(); }

  // A random avatar's parts of one gender ('f' or 'm'), as one UpdateAllParts argument.
  std::string RandomParts(char gender);
  size_t updatesAnswered() const { return updatesAnswered_; }
  bool seriesRunning() const { return seriesRunning_; }

 private:
  void Send(const std::string& target, const std::string& method, const std::string& args,
            bool requireLazyAsset = false);
  void Manager(const std::string& method, const std::string& args = {}) { Send(managerName, method, args); }
  const CheckerCommand* Find(ActionType type) const;
  engine::Routine Series(char gender, int count);
  engine::Routine Situation(int index, int variant);
  engine::Routine WaitAnswer(const char* method);

  std::mt19937 random_{std::random_device{}()};
  size_t updatesAnswered_ = 0;
  std::map<std::string, size_t, std::less<>> answered_;  // Complete or Error lines per method
  bool seriesRunning_ = false;
};

}  // namespace avs
