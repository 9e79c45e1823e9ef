/*
 * Builds a part's load request from its description fields: the header word picks the type, and
 * names and options are lower-cased, so "Hair_01" is stored as "hair_01".
 */
#include "assets/PartsAssetData.h"

#include "engine/text/Text.h"

namespace avs {

PartsAssetData::PartsAssetData(const std::string& header, const std::string& bundle, const std::string& asset,
                               const std::vector<std::string>& opts, int no)
    : partsType(PartsTypeUtil::GetPartsType(header)),
      assetBundle(engine::text::ToLower(bundle)),
      assetName(engine::text::ToLower(asset)),
      order(no) {
  for (const auto& o : opts) options.push_back(engine::text::ToLower(o));
}

}  // namespace avs
