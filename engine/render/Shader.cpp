/*
 * Builds shader records and answers which properties they declare. The constructor takes the
 * default values that PropertiesOf lists for the chosen program, then adds the record's extra tint
 * colours. HasProperty searches those declarations, so a name left out of the tables counts as
 * undeclared even if a program could use it. Lookup by name is passed on to the registry.
 */
#include "engine/render/Shader.h"

#include <algorithm>

#include "engine/render/ShaderRegistry.h"

namespace engine {

namespace {

// Render state shared by the lit and unlit programs: blend factors (0 zero, 1 one, 2 destination
// colour, 3 source colour, 4 one minus destination colour, 5 source alpha, 6 one minus source colour,
// 7 destination alpha, 8 one minus destination alpha, 9 source alpha saturate, 10 one minus source
// alpha), depth writes and the culled side (0 none, 1 front, 2 back).
void AddRenderState(ShaderProperties& p, const char* cullName) {
  // One and zero make the default opaque: the source replaces what is in the target. The cull
  // property's name is a parameter because MToon calls it "_CullMode" and the others "_Cull".
  p.floats["_SrcBlend"] = 1;
  p.floats["_DstBlend"] = 0;
  p.floats["_ZWrite"] = 1;
  p.floats[cullName] = 2;
  p.floats["_Cutoff"] = 0.5f;
}

// Each call returns a fresh set, so a record can change its defaults without touching others of
// the same program. The image-effect programs get no render state properties.
ShaderProperties PropertiesOf(ShaderProgram program) {
  ShaderProperties p;
  switch (program) {
    case ShaderProgram::Standard:
      p.colors["_Color"] = Color::White();
      p.colors["_EmissionColor"] = Color::Black();
      p.floats["_Glossiness"] = 0.5f;
      p.floats["_Metallic"] = 0;
      p.floats["_Mode"] = 0;
      p.textures = {"_MainTex", "_EmissionMap", "_BumpMap"};
      AddRenderState(p, "_Cull");
      break;
    case ShaderProgram::Unlit:
    case ShaderProgram::UnlitTransparent:
      p.colors["_Color"] = Color::White();
      p.textures = {"_MainTex"};
      AddRenderState(p, "_Cull");
      // Must follow AddRenderState, which would otherwise put the opaque values back. With factors
      // 5 and 10, a source alpha of 0.25 gives 0.25 of the source plus 0.75 of the target.
      if (program == ShaderProgram::UnlitTransparent) {
        p.floats["_SrcBlend"] = 5;
        p.floats["_DstBlend"] = 10;
        p.floats["_ZWrite"] = 0;
      }
      break;
    case ShaderProgram::MToon:
      // Names and defaults of the VRM 0.x MToon material properties.
      p.colors["_Color"] = Color::White();
      p.colors["_ShadeColor"] = {0.97f, 0.81f, 0.86f, 1};
      p.colors["_RimColor"] = Color::Black();
      p.colors["_EmissionColor"] = Color::Black();
      p.colors["_OutlineColor"] = Color::Black();
      p.floats["_BumpScale"] = 1;
      p.floats["_ReceiveShadowRate"] = 1;
      p.floats["_ShadingGradeRate"] = 1;
      p.floats["_ShadeShift"] = 0;
      p.floats["_ShadeToony"] = 0.9f;
      p.floats["_LightColorAttenuation"] = 0;
      p.floats["_IndirectLightIntensity"] = 0.1f;
      p.floats["_RimLightingMix"] = 0;
      p.floats["_RimFresnelPower"] = 1;
      p.floats["_RimLift"] = 0;
      p.floats["_OutlineWidth"] = 0.5f;
      p.floats["_OutlineScaledMaxDistance"] = 1;
      p.floats["_OutlineLightingMix"] = 1;
      p.floats["_BlendMode"] = 0;
      p.floats["_OutlineWidthMode"] = 0;
      p.floats["_OutlineColorMode"] = 0;
      // Front faces are culled for the outline, the opposite of the 2 that AddRenderState sets for
      // "_CullMode".
      p.floats["_OutlineCullMode"] = 1;
      p.floats["_AlphaToMask"] = 0;
      p.floats["_DebugMode"] = 0;
      // Textures are declared by name only and carry no default value here.
      p.textures = {"_MainTex",      "_ShadeTexture", "_BumpMap",    "_ReceiveShadowTexture", "_ShadingGradeTexture",
                    "_RimTexture",   "_SphereAdd",    "_EmissionMap", "_OutlineWidthTexture",  "_UvAnimMaskTexture"};
      AddRenderState(p, "_CullMode");
      break;
    case ShaderProgram::ImageBloom:
      p.floats["_Bloom"] = 1;  // intensity of the bloom added back
      p.floats["_Threshold"] = 0.8f;
      p.floats["_SoftKnee"] = 0.5f;
      p.textures = {"_MainTex", "_SourceTex"};
      break;
    case ShaderProgram::ImageCopy:
      p.textures = {"_MainTex"};
      break;
    case ShaderProgram::ImageCircleOut:
      p.colors["_Color"] = Color::Clear();
      p.floats["_Radius"] = 1;
      p.textures = {"_MainTex"};
      break;
  }
  return p;
}

}  // namespace

Shader::Shader(std::string shaderName, ShaderProgram program, int queue, std::vector<std::string> tints)
    : program(program), renderQueue(queue), tintProperties(std::move(tints)), properties(PropertiesOf(program)) {
  // `name` is inherited, so it cannot be set in the initializer list.
  name = std::move(shaderName);
  // emplace leaves an existing entry alone: a tint named like a colour the program already
  // declares, such as "_ShadeColor" on MToon, keeps that default instead of turning white.
  for (const auto& t : tintProperties) properties.colors.emplace(t, Color::White());
}

bool Shader::HasProperty(std::string_view property) const {
  // The maps compare with std::less<>, so the view is looked up without building a string.
  return properties.floats.count(property) || properties.colors.count(property) ||
         properties.vectors.count(property) ||
         std::find(properties.textures.begin(), properties.textures.end(), property) != properties.textures.end();
}

std::shared_ptr<Shader> Shader::Find(const std::string& shaderName) { return ShaderRegistry::Find(shaderName); }

}  // namespace engine
