/*
 * Matches requested colours to palette entries and writes those entries into materials.
 * ColorProxyBook picks the stored proxy nearest to a code, while AvatarPalette remembers one hair
 * and one skin proxy and sets each unit's property on the target materials. Because the choice
 * stays in `current`, Reflesh can be repeated whenever materials are replaced.
 */
#include "parts/materials/AvatarPalette.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "parts/materials/ColorProxyBook.h"
#include "common/Utility.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

const TypeInfo& ColorUnit::StaticType() {
  static const TypeInfo t =
      TypeBuilder<ColorUnit>("ColorUnit").Field("name", &ColorUnit::name).Field("code", &ColorUnit::code).Build();
  return t;
}

engine::Color ColorUnit::color() const { return Utility::MustParseHtmlString(code); }

const TypeInfo& ColorProxy::StaticType() {
  static const TypeInfo t = TypeBuilder<ColorProxy>("ColorProxy").Field("units", &ColorProxy::units).Build();
  return t;
}

const TypeInfo& ColorProxyBook::StaticType() {
  static const TypeInfo t = TypeBuilder<ColorProxyBook>("ColorProxyBook")
                                .Field("primaryPropertyName", &ColorProxyBook::primaryPropertyName)
                                .Field("proxies", &ColorProxyBook::proxies)
                                .Build();
  return t;
}

namespace {

// Alpha weighs as much as a colour channel: equal RGB with alpha 0 and 1 is a distance of 1.
float Distance(const engine::Color& a, const engine::Color& b) {
  const float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b, al = a.a - b.a;
  return std::sqrt(r * r + g * g + bl * bl + al * al);
}

// "#RRGGBBAA" of a colour (channels clamped to 0-1).
std::string HtmlOf(const engine::Color& c) {
  auto byte = [](float v) {
    // A channel that is NaN or infinite, negative infinity included, becomes 1 and prints as FF.
    if (!std::isfinite(v)) v = 1;
    // Clamping comes before scaling, so the result fits two hex digits: 0.5 gives 127.5, rounded
    // to 128, printed as 80.
    return static_cast<unsigned>(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f));
  };
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return text;
}

}  // namespace

ColorProxy ColorProxyBook::GetProxy(std::string_view code) const {
  const engine::Color c = Utility::MustParseHtmlString(code);
  const ColorProxy* best = nullptr;
  float bestDistance = 0;
  for (const ColorProxy& proxy : proxies) {
    const ColorUnit* primary = proxy.primaryUnit();
    if (!primary) continue;  // nothing to match against
    const float d = Distance(primary->color(), c);
    // The first usable proxy is taken whatever its distance, so the initial 0 in bestDistance is
    // never compared.
    if (!best || d < bestDistance) {
      best = &proxy;
      bestDistance = d;
    }
  }
  if (best) return *best;
  ColorProxy made;
  made.units.push_back({primaryPropertyName, std::string(code)});
  return made;
}

// Going through text clamps the channels and rounds them to steps of 1/255 before matching.
ColorProxy ColorProxyBook::GetProxy(const engine::Color& color) const { return GetProxy(HtmlOf(color)); }

const TypeInfo& AvatarPalette::StaticType() {
  static const TypeInfo t =
      TypeBuilder<AvatarPalette>("AvatarPalette").Base<engine::Behaviour>().Field("targets", &AvatarPalette::targets).Build();
  return t;
}

void AvatarPalette::SetColor(PartsType partsType, const ColorProxy& color) {
  if (partsType == PartsType::Body) current.skinColor = color;
  else if (partsType == PartsType::Hair) current.hairColor = color;
  // Runs for other part types too, and then just writes the stored colours again.
  Reflesh();
}

void AvatarPalette::Reflesh() {
  // Skin comes last, so it wins where both entries have a unit for the same property.
  for (const auto* proxy : {&current.hairColor, &current.skinColor}) {
    if (!*proxy) continue;
    for (const ColorUnit& unit : (*proxy)->units) {
      const engine::Color c = unit.color();
      for (const auto& ref : targets)
        if (engine::SkinnedMeshRenderer* r = ref.get())
          for (const auto& m : r->materials())
            if (m) m->SetColor(unit.name, c);
    }
  }
}

}  // namespace avs
