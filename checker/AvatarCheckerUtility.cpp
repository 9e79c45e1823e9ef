/*
 * Checks avatar content in two ways: command units against a table of naming patterns, and model
 * folders against a layout rule. TestCommands sends each unit through TestUnit, while
 * TestDirectoriesAndFiles walks the category folders and sends clothe folders through
 * TestCorrectClotheDirectory. Both collect their findings in a Tally, which Summary turns into one
 * line of text. Nothing is kept between calls except constant tables built on first use, and the
 * disk is only read.
 */
#include "checker/AvatarCheckerUtility.h"

#include <algorithm>
#include <regex>
#include <system_error>

namespace avs {

namespace fs = std::filesystem;

namespace {

// The list is built on the first call and then shared, because compiling this many regular
// expressions for each unit tested would be slow. Order does not matter to TestUnit, which only
// asks whether one of them matches.
const std::vector<std::regex>& Patterns() {
  // The "." before "prefab" is left unescaped, as the content pipeline has always matched it.
  static const std::vector<std::regex> patterns = [] {
    std::vector<std::regex> out;
    for (const char* p : {
             R"(^Head,head_[fm]_\d{4},head_[fm]_\d{4}_\d{2}.prefab$)",
             R"(^Head,head_[fm]_res,head_(female|male).prefab$)",
             R"(^Eye,eye_[fm]_\d{4}_\d{2},eye_[fm]_\d{4}_\d{2}_\d{2}.prefab$)",
             R"(^Eye,eye_[fm]_\d{4},eye_[fm]_\d{4}_\d{2}.prefab$)",
             R"(^Mouth,mouth_[fm]_\d{4},mouth_[fm]_\d{4}_\d{2}.prefab$)",
             R"(^Mouth,mouth_[fm]_\d{4},mouth_[fm]_\d{4}.prefab$)",
             R"(^Nose,nose_[fmc]_\d{4},nose_[fmc]_\d{4}_\d{2}.prefab$)",
             R"(^FacePaint,facepaint_[fmc]_\d{4},facepaint_[fmc]_\d{4}_\d{2}.prefab$)",
             R"(^Brow,brow_[fmc]_\d{4},brow_[fmc]_\d{4}_\d{2}.prefab$)",
             R"(^Body,body_[fm]_\d{4},body_[fm]_\d{4}_\d{2}.prefab$)",
             R"(^Tops,tops_[fm]_\d{4},tops_[fm]_\d{4}_\d{2}.prefab$)",
             R"(^Bottoms,bottoms_[fm]_\d{4},bottoms_[fm]_\d{4}_\d{2}.prefab$)",
             R"(^Bottoms,bottoms_[fm]_\d{4},bottoms_[fm]_\d{4}_\d{2}.prefab:Tops,tops_[fm]_\d{4},tops_[fm]_\d{4}_\d{2}.prefab$)",
             R"(^Socks,socks_[fm]_\d{4},socks_[fm]_\d{4}_\d{2}.prefab$)",
             R"(^Shoes,shoes_[fm]_\d{4},shoes_[fm]_\d{4}_\d{2}.prefab$)",
             R"(^Hair,hair_[fmc]_\d{4},hair_[fmc]_\d{4}.prefab$)",
             R"(^Set,setup_[fmc]_\d{4},setup_[fmc]_\d{4}_\d{2}.prefab$)",
             R"(^Accessory,accessory_cap_c_\d{4},accessory_cap_c_\d{4}_\d{2}.prefab,headtop$)",
             R"(^Accessory,accessory_glasses_c_\d{4},accessory_glasses_c_\d{4}_\d{2}.prefab,eyefront$)",
             R"(^Accessory,accessory_neck_c_\d{4},accessory_neck_c_\d{4}_\d{2}.prefab,neckorigin$)",
             R"(^Accessory,accessory_pet_c_\d{4},accessory_pet_c_\d{4}_\d{2}.prefab,pet$)",
             R"(^Accessory,accessory_wings_c_\d{4},accessory_wings_c_\d{4}_\d{2}.prefab,spineback$)",
             R"(^Accessory,accessory_none_c_\d{4},none_c_\d{4}_\d{2}.prefab,(headtop|eyefront|neckorigin|spineback|pet)$)",
         })
      out.emplace_back(p);
    return out;
  }();
  return patterns;
}

// Gives one piece more than there are separators, so "a,,b" yields "a", "" and "b". Empty text
// yields one empty piece, which is why callers may use front() without a check.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == separator) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// Lists the direct entries of one kind, folders or regular files. Directory iteration has no
// specified order, so sorting keeps reports and "first failure" results repeatable. A path that
// cannot be opened gives an empty list, so a missing folder reads as one with nothing in it.
std::vector<fs::path> Sorted(const fs::path& path, bool folders) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path, ec))
    if (folders ? e.is_directory(ec) : e.is_regular_file(ec)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

bool AvatarCheckerUtility::IsUpdatable(const CommandUnit& unit) { return unit.method.find("Update") != std::string::npos; }

// Only the first unit decides for the whole command; the empty check must come first because
// front() needs an element.
bool AvatarCheckerUtility::IsUpdatable(const CheckerCommand& command) {
  return !command.units.empty() && IsUpdatable(command.units.front());
}

std::pair<int, std::string> AvatarCheckerUtility::TestUnit(const CommandUnit& unit) {
  if (!IsUpdatable(unit)) return {0, ""};
  // regex_match needs the whole argument text to fit, so extra text before or after a valid name
  // gives code 2.
  for (const auto& p : Patterns())
    if (std::regex_match(unit.args, p)) return {1, ""};
  return {2, "not match: " + unit.args};
}

std::string AvatarCheckerUtility::ToPanelString(const CommandUnit& unit) {
  if (!IsUpdatable(unit)) return unit.method + "\n" + unit.args;
  // "Accessory,accessory_cap_c_0001,accessory_cap_c_0001_02.prefab,headtop" becomes the lines
  // "accessory_cap_c_0001", "accessory_cap_c_0001_02" and "headtop". With three pieces the option
  // line stays empty.
  const auto pieces = Split(unit.args, ',');
  // Short argument text is legal here, so a piece that is not there reads as empty instead of
  // indexing past the end.
  const auto piece = [&pieces](size_t i) { return i < pieces.size() ? pieces[i] : std::string(); };
  std::string model = piece(2);
  // Cutting at the last dot also drops what follows the extension: in a joined Bottoms and Tops
  // text the third piece ends in ".prefab:Tops", and all of that goes.
  if (const auto dot = model.rfind('.'); dot != std::string::npos) model.resize(dot);
  const std::string option = pieces.size() < 4 ? std::string() : Split(piece(3), ':').front();
  return piece(1) + "\n" + model + "\n" + option + "\n";
}

// The comparison is exact and case-sensitive.
bool AvatarCheckerUtility::IsClotheCategory(const std::string& name) {
  static const std::vector<std::string> names = {"Accessory", "Body", "Bottoms", "Eye",  "Hair",      "Head",  "Mouth",
                                                 "Setup",     "Tops", "Nose",    "FacePaint", "Brow", "Socks", "Shoes"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

engine::Result<void> AvatarCheckerUtility::IsCorrectSubClotheDirectoryFor(const fs::path& path, const std::string& name,
                                                                          const std::vector<std::string>& extensions) {
  std::vector<std::string> found;
  // Extensions are kept once per file, in file name order, so the first wrong one reported below
  // is stable. A file without an extension adds an empty string, which counts as a foreign kind.
  for (const auto& f : Sorted(path, false))
    if (const std::string ext = f.extension().string(); ext != ".meta") found.push_back(ext);
  const auto ofKind = [&extensions](const std::string& e) {
    return std::find(extensions.begin(), extensions.end(), e) != extensions.end();
  };
  // This test comes before the name test so that folders unrelated to this kind pass under
  // whatever name they have. A "Materials" folder holding only ".txt" files therefore passes too.
  if (std::none_of(found.begin(), found.end(), ofKind)) return {};
  if (path.filename().string() != name)
    return engine::Fail("directory name is incorrect > " + path.filename().string());
  for (const auto& e : found)
    if (!ofKind(e)) return engine::Fail("incorrect file is found > " + e);
  return {};
}

engine::Result<void> AvatarCheckerUtility::TestCorrectClotheDirectory(const fs::path& path) {
  struct Kind {
    const char* folder;
    std::vector<std::string> extensions;
    const char* label;
  };
  static const std::vector<Kind> kinds = {{"Materials", {".mat"}, "incorrect material directory: "},
                                          {"Textures", {".png", ".psd"}, "incorrect texture directory: "},
                                          {"Prefabs", {".prefab"}, "incorrect prefab directory: "}};
  // Each direct sub-folder is held against all three kinds, since its contents, not its name,
  // decide which rule applies. A "Textures" folder with a ".png" and a ".mat" fails at the
  // Materials rule, because a folder with ".mat" files must be called "Materials".
  for (const auto& s : Sorted(path, true))
    for (const auto& k : kinds)
      if (auto sub = IsCorrectSubClotheDirectoryFor(s, k.folder, k.extensions); !sub)
        return engine::Fail(k.label + sub.error() + ": " + s.string());
  return {};
}

std::vector<fs::path> AvatarCheckerUtility::GetFilesRecursively(const fs::path& path) {
  std::vector<fs::path> out = Sorted(path, false);
  // The recursive call returns a list of its own, so its paths can be moved out.
  for (const auto& s : Sorted(path, true))
    for (auto& f : GetFilesRecursively(s)) out.push_back(std::move(f));
  return out;
}

AvatarCheckerUtility::Tally AvatarCheckerUtility::TestCommands(const std::vector<CheckerCommand>& commands) {
  Tally r;
  for (const auto& c : commands)
    for (const auto& u : c.units) {
      const auto [code, message] = TestUnit(u);
      // Skipped before anything is counted, so here total always equals success plus failure.
      if (code == 0) continue;
      ++r.total;
      if (code == 1) ++r.success;
      else {
        ++r.failure;
        r.messages.push_back(message);
      }
    }
  return r;
}

AvatarCheckerUtility::Tally AvatarCheckerUtility::TestDirectoriesAndFiles(const fs::path& contentRoot) {
  Tally r;
  for (const char* category : {"Accessory", "Avatar", "Body", "Bottoms", "Brow", "Commons", "Eye", "FacePaint", "Hair",
                               "Head", "Mouth", "Nose", "Setup", "Tops", "VRM"}) {
    for (const auto& sub : Sorted(contentRoot / "Models" / category, true)) {
      ++r.total;
      // Avatar, Commons and VRM are not clothe categories: their sub-folders raise total but
      // neither of the other counts, so total can exceed success plus failure.
      if (!IsClotheCategory(category)) continue;
      if (auto checked = TestCorrectClotheDirectory(sub))
        ++r.success;
      else {
        ++r.failure;
        r.messages.push_back(checked.error());
      }
    }
  }
  return r;
}

std::string AvatarCheckerUtility::Summary(const char* what, const Tally& r) {
  const std::string head = std::string(what) + " Test/ Result: ";
  // The two outcomes are worded differently: 5 passes out of 5 read "Result: 5, Success: 5,
  // Failure: 0", while one failure gives "Result: Total: 5, Success: 4, Failure: 1".
  if (r.ok()) return head + std::to_string(r.total) + ", Success: " + std::to_string(r.success) + ", Failure: 0";
  return head + "Total: " + std::to_string(r.total) + ", Success: " + std::to_string(r.success) +
         ", Failure: " + std::to_string(r.failure);
}

}  // namespace avs
