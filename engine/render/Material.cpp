/*
 * Holds a material's own values in maps keyed by property name and flattens them into one
 * ResolvedMaterial for drawing. Edits end in Touch, which moves version_; Resolved rebuilds its
 * cache only when that version or the shader pointer differs from the last run, so a setter
 * without Touch would leave stale values in use. Null shaders are replaced by
 * ShaderRegistry::Standard() on the way in, because the getters dereference shader_ without a
 * check.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ResolvedMaterial.h"
#include "engine/render/ShaderRegistry.h"

namespace engine {

namespace {

glm::vec4 ToVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Searches with the string_view first, so overwriting a known key builds no std::string. This
// relies on the transparent std::less<> comparator of the maps.
template <class Map>
void Put(Map& map, std::string_view key, const typename Map::mapped_type& value) {
  auto it = map.find(key);
  if (it != map.end()) it->second = value;
  else map.emplace(std::string(key), value);
}

}  // namespace

Material::Material() : Material(nullptr) {}

Material::Material(std::shared_ptr<Shader> shader) : shader_(shader ? std::move(shader) : ShaderRegistry::Standard()) {}

// Defined here because deleting the unique_ptr<ResolvedMaterial> needs the complete type, which
// the header only forward-declares.
Material::~Material() = default;

// The copy starts with its own version and no resolved cache, so it resolves anew on first use.
// Fields are copied one by one: a new member must be added here or clones lose it.
std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>(shader_);
  m->name = name;
  m->renderQueue_ = renderQueue_;
  m->floats_ = floats_;
  m->colors_ = colors_;
  m->vectors_ = vectors_;
  m->textures_ = textures_;
  m->texST_ = texST_;
  m->tags_ = tags_;
  m->keywords_ = keywords_;
  return m;
}

// Values set on the material are kept and go on overriding the defaults of the new shader wherever
// the property names match.
void Material::setShader(std::shared_ptr<Shader> shader) {
  shader_ = shader ? std::move(shader) : ShaderRegistry::Standard();
  Touch();
}

float Material::GetFloat(std::string_view property) const {
  if (auto it = floats_.find(property); it != floats_.end()) return it->second;
  if (auto it = shader_->properties.floats.find(property); it != shader_->properties.floats.end()) return it->second;
  return 0;
}

void Material::SetFloat(std::string_view property, float value) {
  Put(floats_, property, value);
  Touch();
}

Color Material::GetColor(std::string_view property) const {
  if (auto it = colors_.find(property); it != colors_.end()) return it->second;
  if (auto it = shader_->properties.colors.find(property); it != shader_->properties.colors.end()) return it->second;
  return Color::Clear();
}

void Material::SetColor(std::string_view property, const Color& value) {
  Put(colors_, property, value);
  Touch();
}

glm::vec4 Material::GetVector(std::string_view property) const {
  if (auto it = vectors_.find(property); it != vectors_.end()) return it->second;
  if (auto it = shader_->properties.vectors.find(property); it != shader_->properties.vectors.end()) return it->second;
  return glm::vec4(0);
}

void Material::SetVector(std::string_view property, const glm::vec4& value) {
  Put(vectors_, property, value);
  Touch();
}

// Unlike the other getters this does not look at the shader's defaults. An explicit null and a
// property never set both read as null, though the explicit one makes HasProperty true.
std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
  auto it = textures_.find(property);
  return it != textures_.end() ? it->second : nullptr;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
  Put(textures_, property, std::move(texture));
  Touch();
}

// Finds or creates the transform, scale in x and y, offset in z and w. A new entry starts at (1,
// 1, 0, 0), so setting only an offset leaves the scale at 1. It does not call Touch; the setters
// do that after writing through the reference.
glm::vec4& Material::TexST(std::string_view property) {
  auto it = texST_.find(property);
  if (it == texST_.end()) it = texST_.emplace(std::string(property), glm::vec4(1, 1, 0, 0)).first;
  return it->second;
}

glm::vec2 Material::GetTextureOffset(std::string_view property) const {
  auto it = texST_.find(property);
  return it != texST_.end() ? glm::vec2(it->second.z, it->second.w) : glm::vec2(0);
}

void Material::SetTextureOffset(std::string_view property, const glm::vec2& offset) {
  glm::vec4& st = TexST(property);
  st.z = offset.x;
  st.w = offset.y;
  Touch();
}

glm::vec2 Material::GetTextureScale(std::string_view property) const {
  auto it = texST_.find(property);
  return it != texST_.end() ? glm::vec2(it->second.x, it->second.y) : glm::vec2(1);
}

void Material::SetTextureScale(std::string_view property, const glm::vec2& scale) {
  glm::vec4& st = TexST(property);
  st.x = scale.x;
  st.y = scale.y;
  Touch();
}

// Texture offsets and scales do not count: a property with only a transform set is reported only
// if the shader declares it.
bool Material::HasProperty(std::string_view property) const {
  return floats_.count(property) || colors_.count(property) || vectors_.count(property) ||
         textures_.count(property) || shader_->HasProperty(property);
}

void Material::EnableKeyword(std::string_view keyword) {
  // Keeps the list free of duplicates, so that DisableKeyword can erase a single match, and leaves
  // the version alone when nothing changes.
  if (IsKeywordEnabled(keyword)) return;
  keywords_.emplace_back(keyword);
  Touch();
}

void Material::DisableKeyword(std::string_view keyword) {
  auto it = std::find(keywords_.begin(), keywords_.end(), keyword);
  if (it == keywords_.end()) return;
  keywords_.erase(it);
  Touch();
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// An empty value removes the tag, after which GetTag gives the caller's default again instead of
// an empty string.
void Material::SetOverrideTag(std::string_view tag, std::string_view value) {
  if (value.empty()) {
    if (auto it = tags_.find(tag); it != tags_.end()) tags_.erase(it);
  } else {
    Put(tags_, tag, std::string(value));
  }
  Touch();
}

std::string Material::GetTag(std::string_view tag, std::string_view defaultValue) const {
  auto it = tags_.find(tag);
  return it != tags_.end() ? it->second : std::string(defaultValue);
}

// Applies one table row through the ordinary setters. Mode 2, for example, stores _SrcBlend 5,
// _DstBlend 10 and _ZWrite 0, turns alpha blending on and alpha testing off, and sets queue 3000,
// replacing any explicit queue. Both keywords are written for every mode, so none is left over
// from the mode before.
bool Material::SetBlendMode(int mode) {
  struct State {
    const char* renderType;
    float src, dst, zWrite;
    bool alphaTest, alphaBlend;
    int queue;
  };
  // Rows are indexed by mode, so their order matters.
  static const State states[] = {{"Opaque", 1, 0, 1, false, false, 2000},
                                 {"TransparentCutout", 1, 0, 1, true, false, 2450},
                                 {"Transparent", 5, 10, 0, false, true, 3000}};
  // Tested before the first write, so a rejected mode leaves the material and its version
  // untouched.
  if (mode < 0 || mode > 2) return false;
  const State& s = states[mode];
  SetFloat("_BlendMode", static_cast<float>(mode));
  SetOverrideTag("RenderType", s.renderType);
  SetFloat("_SrcBlend", s.src);
  SetFloat("_DstBlend", s.dst);
  SetFloat("_ZWrite", s.zWrite);
  s.alphaTest ? EnableKeyword("_ALPHATEST_ON") : DisableKeyword("_ALPHATEST_ON");
  s.alphaBlend ? EnableKeyword("_ALPHABLEND_ON") : DisableKeyword("_ALPHABLEND_ON");
  DisableKeyword("_ALPHAPREMULTIPLY_ON");
  setRenderQueue(s.queue);
  return true;
}

// Returns a reference to one object that is rewritten in place, so a later call after an edit
// changes what earlier callers see. Although const, it writes the mutable cache without a lock;
// calls on the same material must not overlap.
const ResolvedMaterial& Material::Resolved() const {
  if (resolved_ && resolvedVersion_ == version_ && resolvedShader_ == shader_.get()) return *resolved_;
  if (!resolved_) resolved_ = std::make_unique<ResolvedMaterial>();
  ResolvedMaterial& r = *resolved_;
  // Resets the fields that are set only conditionally below (outline, outlineColorMixed, mainST);
  // otherwise they would keep values from the previous shader or edit.
  r = ResolvedMaterial();
  const Shader& s = *shader_;
  r.program = s.program;
  r.supported = s.supported;
  r.renderQueue = renderQueue();
  r.alphaTest = IsKeywordEnabled("_ALPHATEST_ON");
  r.alphaBlend = IsKeywordEnabled("_ALPHABLEND_ON");
  r.premultiply = IsKeywordEnabled("_ALPHAPREMULTIPLY_ON");
  r.vertexColor = IsKeywordEnabled("_VERTEXCOLOR_ON");
  if (s.program == ShaderProgram::MToon) {
    // World width wins when both keywords are on; with neither, the outline mode stays at the
    // ResolvedMaterial default.
    if (IsKeywordEnabled("MTOON_OUTLINE_WIDTH_WORLD")) r.outline = OutlineWidthMode::World;
    else if (IsKeywordEnabled("MTOON_OUTLINE_WIDTH_SCREEN")) r.outline = OutlineWidthMode::Screen;
    r.outlineColorMixed = IsKeywordEnabled("MTOON_OUTLINE_COLOR_MIXED");
  }
  r.discard = s.discardByMainAlpha && GetFloat("_Discard") > 0.5f;

  // Non-finite values are caught first, because converting them to int is undefined. The rest is
  // truncated, then clamped: 5.9 gives 5, 12 gives 10 and NaN gives 0.
  auto factor = [](float f) { return std::isfinite(f) ? std::clamp(static_cast<int>(f), 0, 10) : 0; };
  r.srcBlend = factor(GetFloat("_SrcBlend"));
  r.dstBlend = factor(GetFloat("_DstBlend"));
  r.zWrite = GetFloat("_ZWrite") > 0.5f;
  const float cull = GetFloat(s.program == ShaderProgram::MToon ? "_CullMode" : "_Cull");
  // NaN or infinity falls back to 2 here and to 1 for the outline below. A property neither set
  // nor declared reads as 0 and stays 0, so these fallbacks are not defaults for a missing value.
  r.cull = std::isfinite(cull) ? std::clamp(static_cast<int>(cull), 0, 2) : 2;
  const float outlineCull = GetFloat("_OutlineCullMode");
  r.outlineCull = std::isfinite(outlineCull) ? std::clamp(static_cast<int>(outlineCull), 0, 2) : 1;

  glm::vec4 color = ToVec(GetColor("_Color"));
  // Tints multiply channel by channel, alpha included: _Color with alpha 0.5 and one tint with
  // alpha 0.5 give 0.25.
  for (const auto& tint : s.tintProperties) color *= ToVec(GetColor(tint));
  r.color = color;
  r.shadeColor = ToVec(GetColor("_ShadeColor"));
  r.rimColor = ToVec(GetColor("_RimColor"));
  r.emissionColor = ToVec(GetColor("_EmissionColor"));
  r.outlineColor = ToVec(GetColor("_OutlineColor"));
  r.cutoff = GetFloat("_Cutoff");
  r.shadeShift = GetFloat("_ShadeShift");
  r.shadeToony = GetFloat("_ShadeToony");
  r.lightColorAttenuation = GetFloat("_LightColorAttenuation");
  r.indirectLightIntensity = GetFloat("_IndirectLightIntensity");
  r.rimLightingMix = GetFloat("_RimLightingMix");
  r.rimFresnelPower = GetFloat("_RimFresnelPower");
  r.rimLift = GetFloat("_RimLift");
  r.outlineWidth = GetFloat("_OutlineWidth");
  r.outlineScaledMaxDistance = GetFloat("_OutlineScaledMaxDistance");
  r.outlineLightingMix = GetFloat("_OutlineLightingMix");
  r.bloom = GetFloat("_Bloom");
  r.threshold = GetFloat("_Threshold");
  r.softKnee = GetFloat("_SoftKnee");
  r.radius = GetFloat("_Radius");

  // The result holds raw pointers; textures_ keeps the textures alive. Replacing one moves the
  // version, so the next call picks up the new pointer.
  auto tex = [&](std::string_view n) { return GetTexture(n).get(); };
  r.mainTex = tex("_MainTex");
  r.shadeTex = tex("_ShadeTexture");
  r.emissionMap = tex("_EmissionMap");
  r.sphereAdd = tex("_SphereAdd");
  r.rimTex = tex("_RimTexture");
  r.outlineWidthTex = tex("_OutlineWidthTexture");
  r.sourceTex = tex("_SourceTex");
  // Only the main texture's scale and offset are carried over; transforms set on other textures
  // are not read here.
  if (auto it = texST_.find("_MainTex"); it != texST_.end()) r.mainST = it->second;

  // Recorded last, so the cache counts as current only once every field has been filled.
  resolvedVersion_ = version_;
  resolvedShader_ = shader_.get();
  return r;
}

}  // namespace engine
