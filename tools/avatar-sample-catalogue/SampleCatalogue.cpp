#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

#include "checker/AvatarCheckerSerializer.h"

#include <fstream>

#include "engine/core/AtomicFile.h"
#include "engine/core/Result.h"
#include "engine/log/Debug.h"
#include "scene/SceneTypes.h"
#include "tools/avatar-bundle/CatalogueWriter.h"
#include "tools/avatar-bundle/ContentFolder.h"
#include "tools/avatar-sample-catalogue/AccessoryContent.h"
#include "tools/avatar-sample-catalogue/AvatarModelContent.h"
#include "tools/avatar-sample-catalogue/CatalogueContent.h"
#include "tools/avatar-sample-catalogue/ClothesContent.h"
#include "tools/avatar-sample-catalogue/CommonAssetContent.h"
#include "tools/avatar-sample-catalogue/FacePartsContent.h"
#include "tools/avatar-sample-catalogue/HairContent.h"
#include "tools/avatar-sample-catalogue/EffectsContent.h"
#include "tools/avatar-sample-catalogue/MotionContent.h"
#include "tools/avatar-sample-catalogue/ProtectedContent.h"

namespace avs {

namespace fs = std::filesystem;

namespace {

using engine::Fail;

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return engine::Report(engine::AtomicFile::Write(path, bytes), error);
}

}  // namespace

bool SampleCatalogue::Build(std::vector<BundleSource>& bundles, std::string* error) {
  SceneTypes::Register();
  CatalogueContent content;
  // One place per part of the system whose content the catalogue carries.
  CommonAssetContent::Add(content);
  AvatarModelContent::Add(content);
  FacePartsContent::Add(content);
  HairContent::Add(content);
  ClothesContent::Add(content);
  AccessoryContent::Add(content);
  MotionContent::Add(content);
  EffectsContent::Add(content);
  ProtectedContent::Add(content);
  if (!content.ok()) return Fail(error, content.error());
  bundles = content.Take();
  return true;
}

bool SampleCatalogue::WriteContentFolder(const std::vector<BundleSource>& bundles, const fs::path& folder,
                                         std::string* error) {
  for (const auto& b : bundles) {
    for (const auto& [entry, bytes] : b.entries)
      if (!WriteFile(folder / b.name / entry, bytes, error)) return false;
    if (!b.dependencies.empty()) {
      std::string text = nlohmann::json{{"dependencies", b.dependencies}}.dump(2) + "\n";
      if (!WriteFile(folder / b.name / ContentFolder::DescriptionFile, std::vector<uint8_t>(text.begin(), text.end()), error))
        return false;
    }
  }
  return true;
}

bool SampleCatalogue::Generate(const fs::path& out, std::string* error) {
  std::vector<BundleSource> bundles;
  if (!Build(bundles, error)) return false;
  if (!WriteContentFolder(bundles, out / "content", error)) return false;
  // Pack what was written, as avatar-bundle pack would.
  std::vector<fs::path> folders;
  if (!ContentFolder::List(out / "content", folders, error)) return false;
  CatalogueWriter writer(out);
  for (const auto& folder : folders) {
    BundleSource source;
    if (!ContentFolder::Read(folder, source, error)) return false;
    if (!writer.Add(source, error)) return false;
  }
  if (!writer.Finish(error)) return false;
  return WriteCheckerCommands(out / "checker-commands.json", error);
}

bool SampleCatalogue::WriteCheckerCommands(const fs::path& path, std::string* error) {
  AvatarCheckerSerializer asset;
  asset.commands = AvatarCheckerSerializer::BuiltIn();
  struct Kind {
    ActionType type;
    const char* header;
    const char* naming;
  };
  static const Kind kinds[] = {
      {ActionType::Head, "Head", "head"},         {ActionType::Nose, "Nose", "nose"},
      {ActionType::FacePaint, "FacePaint", "facepaint"}, {ActionType::Eye, "Eye", "eye"},
      {ActionType::Brow, "Brow", "brow"},         {ActionType::Mouth, "Mouth", "mouth"},
      {ActionType::Body, "Body", "body"},         {ActionType::Tops, "Tops", "tops"},
      {ActionType::Bottoms, "Bottoms", "bottoms"}, {ActionType::Socks, "Socks", "socks"},
      {ActionType::Shoes, "Shoes", "shoes"},      {ActionType::Hair, "Hair", "hair"},
      {ActionType::Setup, "Set", "setup"}};
  for (auto& command : asset.commands) {
    // The motion preview plays clips of the common bundle.
    if (command.type == ActionType::DevMotion) {
      command.units.clear();
      for (const char* clip : {"Default", "wave", "bow", "nod", "excite", "pose_001", "f_idle_cool"})
        command.units.push_back({"PlayAnime", clip});
    }
    for (const Kind& k : kinds)
      if (command.type == k.type) {
        command.units.clear();
        for (const auto& part : CatalogueNaming::Parts(k.naming))
          for (const auto& a : part.assets())
            command.units.push_back({"UpdateAllParts", std::string(k.header) + "," + part.bundle() + "," + a});
      }
    if (command.type != ActionType::Accessory) continue;
    // Every kind on its attach point, and the empty accessory on each.
    static const std::pair<const char*, const char*> points[] = {
        {"cap", "headtop"}, {"glasses", "eyefront"}, {"neck", "neckorigin"}, {"pet", "pet"}, {"wings", "spineback"}};
    command.units.clear();
    for (const auto& [kind, point] : points)
      for (const auto& part : CatalogueNaming::Parts(kind))
        for (const auto& a : part.assets())
          command.units.push_back({"UpdateAllParts", "Accessory," + part.bundle() + "," + a + "," + point});
    for (const auto& part : CatalogueNaming::Parts("none"))
      command.units.push_back({"UpdateAllParts", "Accessory," + part.bundle() + "," + part.asset(1) + ",headtop"});
  }
  return engine::Report(asset.Save(path), error);
}

}  // namespace avs
