/*
 * Rewrites the fields of a parts command so that bundle and asset names follow the zero-padded
 * naming scheme. CommandConvert picks the rule by part type, takes the asset name apart at its
 * underscores and rebuilds both names. Options after the third field are carried over, and
 * commands no rule covers come back unchanged.
 */
#include "assets/HeadAssetUtility.h"

#include <cstdio>

#include "engine/text/Text.h"
#include "common/PartsType.h"

namespace avs {
namespace {

// The width is a minimum: 7 with two digits gives "07", while 123 stays "123".
std::string Pad(int value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*d", digits, value);
  return buffer;
}

// Without a dot, find returns npos and the whole piece is kept.
std::string UpToDot(const std::string& piece) { return piece.substr(0, piece.find('.')); }

engine::Result<int> Number(const std::string& piece, const std::string& asset) {
  if (auto n = engine::text::ParseInt(piece)) return *n;
  return engine::Fail("HeadAssetUtility: \"" + asset + "\": \"" + piece + "\" is not a number");
}

std::vector<std::string> WithOptions(std::vector<std::string> head, const std::vector<std::string>& fields) {
  // Needs at least three fields, which CommandConvert checks first; with exactly three, nothing is
  // appended.
  head.insert(head.end(), fields.begin() + 3, fields.end());
  return head;
}

}  // namespace

engine::Result<std::vector<std::string>> HeadAssetUtility::CommandConvert(const std::vector<std::string>& fields) {
  if (fields.size() < 3) return fields;
  const std::string& asset = fields[2];
  const auto pieces = engine::text::Split(asset, '_');
  switch (PartsTypeUtil::GetPartsType(fields[0])) {
    case PartsType::Tops:
    case PartsType::Bottoms: {
      if (pieces.size() < 4)
        return engine::Fail("HeadAssetUtility: \"" + asset + "\" has fewer than four \"_\"-pieces");
      const std::string& g = pieces[1];
      auto n = Number(pieces[2], asset);
      if (!n) return engine::Fail(n.error());
      // Parsed before the range checks, so a malformed last number is an error even when the set
      // number would leave the command unchanged.
      auto v = Number(UpToDot(pieces[3]), asset);
      if (!v) return engine::Fail(v.error());
      int mapped;
      // For "f", sets 1 and 2 become 2 and 3; for other values, only 4 to 8 are accepted and kept.
      // "x_f_1_7.prefab" thus gives bundle "Setup_f_0002" and asset "Setup_f_0002_07.prefab".
      if (g == "f") {
        if (*n == 1) mapped = 2;
        else if (*n == 2) mapped = 3;
        else return fields;
      } else {
        if (*n < 4 || *n > 8) return fields;
        mapped = *n;
      }
      const std::string bundle = "Setup_" + g + "_" + Pad(mapped, 4);
      return WithOptions({"Set", bundle, bundle + "_" + Pad(*v, 2) + ".prefab"}, fields);
    }
    case PartsType::Mouth: {
      if (pieces.size() != 4) return fields;
      auto v = Number(UpToDot(pieces[3]), asset);
      if (!v) return engine::Fail(v.error());
      // The third piece is dropped: "a_b_c_12.prefab" becomes "a_b_0012".
      const std::string name = pieces[0] + "_" + pieces[1] + "_" + Pad(*v, 4);
      return WithOptions({fields[0], name, name + ".prefab"}, fields);
    }
    case PartsType::Eye: {
      if (pieces.size() != 5) return fields;
      auto n = Number(pieces[3], asset);
      if (!n) return engine::Fail(n.error());
      auto v = Number(UpToDot(pieces[4]), asset);
      if (!v) return engine::Fail(v.error());
      // Here too the third piece is dropped: "a_b_c_3_7.prefab" gives "a_b_0003" and
      // "a_b_0003_07.prefab".
      const std::string bundle = pieces[0] + "_" + pieces[1] + "_" + Pad(*n, 4);
      return WithOptions({fields[0], bundle, bundle + "_" + Pad(*v, 2) + ".prefab"}, fields);
    }
    default:
      return fields;
  }
}

}  // namespace avs
