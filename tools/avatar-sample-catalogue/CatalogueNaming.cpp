#include "tools/avatar-sample-catalogue/CatalogueNaming.h"

#include <cstdio>

namespace avs {

namespace {
bool IsAccessoryKind(const std::string& type) {
  for (const auto& k : CatalogueNaming::AccessoryKinds())
    if (k == type) return true;
  return type == "none";
}
}  // namespace

std::string CatalogueNaming::Number(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d", n);
  return buffer;
}

std::string CatalogueNaming::Variation(int v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", v);
  return buffer;
}

std::string CatalogueNaming::Part::bundle() const {
  std::string stem = type + "_" + gender + "_" + Number(number);
  return IsAccessoryKind(type) ? "accessory_" + stem : stem;
}

std::string CatalogueNaming::Part::rootName(int v) const {
  std::string stem = type + "_" + gender + "_" + Number(number);
  if (IsAccessoryKind(type) && type != "none") stem = "accessory_" + stem;
  return variations.empty() ? stem : stem + "_" + Variation(v);
}

std::string CatalogueNaming::Part::asset(int v) const { return rootName(v) + ".prefab"; }

std::vector<std::string> CatalogueNaming::Part::assets() const {
  if (variations.empty()) return {asset(0)};
  std::vector<std::string> out;
  for (int v : variations) out.push_back(asset(v));
  return out;
}

const std::vector<std::string>& CatalogueNaming::AccessoryKinds() {
  static const std::vector<std::string> kinds{"cap", "glasses", "neck", "pet", "wings"};
  return kinds;
}

std::vector<CatalogueNaming::Part> CatalogueNaming::Parts(const std::string& type) {
  const std::vector<int> two{1, 2};
  std::vector<Part> out;
  auto each = [&](const std::string& letters, const std::vector<int>& numbers, std::vector<int> variations) {
    for (char g : letters)
      for (int n : numbers) out.push_back({type, g, n, variations});
  };
  if (type == "head" || type == "body" || type == "socks" || type == "shoes") {
    each("fm", {1, 2}, two);
  } else if (type == "eye") {
    // eye_f_0001_01_04.prefab (old form) is read as eye_f_0001_04.prefab.
    out.push_back({type, 'f', 1, {1, 2, 4}});
    out.push_back({type, 'f', 2, two});
    each("m", {1, 2}, two);
  } else if (type == "mouth") {
    // mouth_f_0001_02.prefab (old form) is read as mouth_f_0002.prefab.
    each("fm", {1, 2}, {});
  } else if (type == "nose" || type == "facepaint" || type == "brow") {
    each("fmc", {1, 2}, two);
  } else if (type == "hair") {
    each("fmc", {1, 2}, {});
  } else if (type == "tops" || type == "bottoms") {
    // Old female tops and bottoms 1 and 2 (and male 4 to 8) are read as sets, so the loadable ones
    // have other numbers.
    out.push_back({type, 'f', 3, two});
    out.push_back({type, 'f', 4, two});
    each("m", {1, 2}, two);
  } else if (type == "setup") {
    // Sets that old tops and bottoms lead to: female 2 and 3 (tops_f_0001_03 -> setup_f_0002_03,
    // tops_f_0002_05 -> setup_f_0003_05), male 4 to 8.
    out.push_back({type, 'f', 1, two});
    out.push_back({type, 'f', 2, {1, 2, 3}});
    out.push_back({type, 'f', 3, {1, 2, 5}});
    each("m", {1, 2, 4, 5, 6, 7, 8}, two);
    each("c", {1, 2}, two);
  } else {
    // Accessory kinds and the empty accessory.
    each("c", {1, 2}, two);
  }
  return out;
}

}  // namespace avs
