#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "checker/CheckerCommand.h"
#include "engine/core/Result.h"

namespace avs {

// The checker's content checks: part-update units against the catalogue naming patterns, and the
// content folders' layout (each kind of file alone in the folder of its kind).
struct AvatarCheckerUtility {
  // Counts and findings of one check; `total` counts every unit or folder visited.
  struct Tally {
    size_t total = 0, success = 0, failure = 0;
    std::vector<std::string> messages;  // one per failure
    bool ok() const { return failure == 0; }
  };

  // A part update: the method contains "Update".
  static bool IsUpdatable(const CommandUnit& unit);
  static bool IsUpdatable(const CheckerCommand& command);
  // 0: not a part update; 1: the arguments match a naming pattern; 2: they match none (with message).
  static std::pair<int, std::string> TestUnit(const CommandUnit& unit);
  // The button text: method and arguments, or for a part update the bundle, the model file name
  // without extension and the option's first ":" piece, each on its own line.
  static std::string ToPanelString(const CommandUnit& unit);
  static bool IsClotheCategory(const std::string& name);

  // Fails with the first sub-folder of a clothe folder that breaks the layout.
  static engine::Result<void> TestCorrectClotheDirectory(const std::filesystem::path& path);
  // A folder holding files of the kind `extensions` lists must be named `name` and hold only those
  // (".meta" files aside); a folder without such files passes.
  static engine::Result<void> IsCorrectSubClotheDirectoryFor(const std::filesystem::path& path, const std::string& name,
                                                             const std::vector<std::string>& extensions);
  // The files directly in `path`, then those of every sub-folder, depth first (each level sorted).
  static std::vector<std::filesystem::path> GetFilesRecursively(const std::filesystem::path& path);

  // Every unit of the catalogue through TestUnit; part updates count, the others are skipped.
  static Tally TestCommands(const std::vector<CheckerCommand>& commands);
  // Every sub-folder of the content root's "Models" categories; clothe categories are checked.
  static Tally TestDirectoriesAndFiles(const std::filesystem::path& contentRoot);
  static std::string Summary(const char* what, const Tally& result);
};

}  // namespace avs
