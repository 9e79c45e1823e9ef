#pragma once
#include <filesystem>
#include <ostream>

namespace avs {

// The checks content pipelines run without a page. Each prints what it checked (counts) and every
// finding, and returns false when there was any.
struct CheckerSelfTest {
  // The catalogue asset's units against the naming patterns, and the built catalogue in `folder`
  // (the folder holding "Android/" and "checker-commands.json"): every listed bundle present with its
  // hash, every part bundle named by the patterns, no file the manifest does not list.
  static bool Catalogue(const std::filesystem::path& folder, std::ostream& out);
  // The content folder layout under `root` ("Models/<category>/<sub-folder>/Materials|Textures|Prefabs");
  // finding no sub-folder at all is a finding too.
  static bool Content(const std::filesystem::path& root, std::ostream& out);
  // The catalogue asset's file in a catalogue folder.
  static std::filesystem::path AssetPath(const std::filesystem::path& folder) { return folder / "checker-commands.json"; }
};

}  // namespace avs
