#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/DataAsset.h"
#include "parts/materials/ColorProxy.h"

namespace avs {

// A colour book of the common asset (hair or skin): the palette host colours snap to.
class ColorProxyBook : public engine::DataAsset {
 public:
  ENGINE_RECORD(ColorProxyBook)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }

  std::string primaryPropertyName;
  std::vector<ColorProxy> proxies;

  // The proxy whose primary colour is nearest to the code's colour (RGBA distance; the earlier one on
  // a tie; proxies without units are passed over). With no usable proxy: a new one-unit proxy on
  // `primaryPropertyName` with the code itself.
  ColorProxy GetProxy(std::string_view code) const;
  ColorProxy GetProxy(const engine::Color& color) const;
};

}  // namespace avs
