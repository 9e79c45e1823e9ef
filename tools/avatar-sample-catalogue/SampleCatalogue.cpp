/*
 * Collects the bundles of every content class in memory, writes them to disk as a content folder,
 * then reads that folder back and packs it into a catalogue. Generate runs the whole path and
 * finishes with the checker's command file, whose part units come from the catalogue naming. Build
 * and WriteContentFolder can also be called alone, as they share no state beyond the bundle list
 * passed between them. Errors travel up as Result values, and the first one ends the run.
 */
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

// Makes the parent folders first, so an entry name may hold sub-folders. The error code keeps
// create_directories from throwing; if a folder could not be made, the write below is what reports
// it.
engine::Result<void> WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return engine::AtomicFile::Write(path, bytes);
}

}  // namespace

engine::Result<std::vector<BundleSource>> SampleCatalogue::Build() {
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
  return content.Take();
}

// Stops at the first failed write and leaves the files written so far in place. A bundle with
// neither entries nor dependencies leaves nothing on disk.
engine::Result<void> SampleCatalogue::WriteContentFolder(const std::vector<BundleSource>& bundles,
                                                         const fs::path& folder) {
  for (const auto& b : bundles) {
    for (const auto& [entry, bytes] : b.entries)
      if (auto written = WriteFile(folder / b.name / entry, bytes); !written) return written;
    // The description file exists only for bundles that depend on others. A single dependency "x"
    // gives an object with one key, "dependencies", holding the list ["x"], indented by two
    // spaces.
    if (!b.dependencies.empty()) {
      std::string text = nlohmann::json{{"dependencies", b.dependencies}}.dump(2) + "\n";
      if (auto written = WriteFile(folder / b.name / ContentFolder::DescriptionFile,
                                   std::vector<uint8_t>(text.begin(), text.end()));
          !written)
        return written;
    }
  }
  return {};
}

engine::Result<void> SampleCatalogue::Generate(const fs::path& out) {
  auto bundles = Build();
  if (!bundles) return engine::Fail(bundles.error());
  if (auto written = WriteContentFolder(*bundles, out / "content"); !written) return written;
  // Pack what was written, as avatar-bundle pack would.
  auto folders = ContentFolder::List(out / "content");
  if (!folders) return engine::Fail(folders.error());
  CatalogueWriter writer(out);
  // The sources come from disk, not from the list Build returned, so the pack holds what a reader
  // of the content folder would see.
  for (const auto& folder : *folders) {
    auto source = ContentFolder::Read(folder);
    if (!source) return engine::Fail(source.error());
    if (auto added = writer.Add(*source); !added) return added;
  }
  // The writer is finished before the checker commands are written, so a failed pack leaves that
  // file untouched.
  if (auto finished = writer.Finish(); !finished) return finished;
  return WriteCheckerCommands(out / "checker-commands.json");
}

// Starts from the built-in commands and replaces the units of those that name catalogue content. A
// command whose type matches no case below keeps its built-in units.
engine::Result<void> SampleCatalogue::WriteCheckerCommands(const fs::path& path) {
  AvatarCheckerSerializer asset;
  asset.commands = AvatarCheckerSerializer::BuiltIn();
  // Ties a command type to two spellings: header goes into the unit text, naming looks the parts
  // up. They can differ, as "Set" and "setup" do.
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
    // Each type stands in one row only, so at most one row matches and the units are cleared once.
    for (const Kind& k : kinds)
      if (command.type == k.type) {
        command.units.clear();
        // One unit per asset: a Tops part in bundle B with assets p and q gives "Tops,B,p" and
        // "Tops,B,q".
        for (const auto& part : CatalogueNaming::Parts(k.naming))
          for (const auto& a : part.assets())
            command.units.push_back({"UpdateAllParts", std::string(k.header) + "," + part.bundle() + "," + a});
      }
    if (command.type != ActionType::Accessory) continue;
    // Every kind on its attach point, and the empty accessory on each.
    static const std::pair<const char*, const char*> points[] = {
        {"cap", "headtop"}, {"glasses", "eyefront"}, {"neck", "neckorigin"}, {"pet", "pet"}, {"wings", "spineback"}};
    command.units.clear();
    // Accessory units carry a fourth field, the attach point: a cap asset p in bundle B becomes
    // "Accessory,B,p,headtop".
    for (const auto& [kind, point] : points)
      for (const auto& part : CatalogueNaming::Parts(kind))
        for (const auto& a : part.assets())
          command.units.push_back({"UpdateAllParts", "Accessory," + part.bundle() + "," + a + "," + point});
    for (const auto& part : CatalogueNaming::Parts("none"))
      command.units.push_back({"UpdateAllParts", "Accessory," + part.bundle() + "," + part.asset(1) + ",headtop"});
  }
  return asset.Save(path);
}

}  // namespace avs
