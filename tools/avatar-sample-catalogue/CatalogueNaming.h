#pragma once
#include <string>
#include <vector>

namespace avs {

// Which parts the sample catalogue holds and how they are named, following the catalogue naming of
// the asset loader: bundle "{type}_{g}_{NNNN}", asset "{type}_{g}_{NNNN}_{VV}.prefab" (or without the
// variation for mouths and hair), accessories "accessory_{kind}_c_{NNNN}". Every header type comes in
// each gender letter it allows, with at least two model numbers, plus the names that the legacy
// rewriting of old descriptions leads to (old tops and bottoms become sets, old eye and mouth names
// move their numbers).
struct CatalogueNaming {
  struct Part {
    std::string type;  // "head", "eye", ..., "setup"; accessories: the kind ("cap", "none", ...)
    char gender;       // 'f', 'm' or 'c'
    int number;
    std::vector<int> variations;  // empty: the asset name has no variation

    std::string bundle() const;
    // Every asset name of the part (one per variation).
    std::vector<std::string> assets() const;
    // The asset name of variation `v` (ignored when the part has none).
    std::string asset(int v) const;
    // The template's root object name: the asset name without ".prefab".
    std::string rootName(int v) const;
  };

  // Every part of the catalogue of that type, in a fixed order.
  static std::vector<Part> Parts(const std::string& type);
  static const std::vector<std::string>& AccessoryKinds();  // "cap", "glasses", "neck", "pet", "wings"

  static std::string Number(int n);     // 4 digits
  static std::string Variation(int v);  // 2 digits
};

}  // namespace avs
