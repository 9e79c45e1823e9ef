/*
 * Turns a ProgramKey into a linked GLSL ES program and hands the same one back for later draws.
 * Get packs the key into 32 bits and looks it up in a static map; on a miss, Build puts the header
 * from Defines in front of a vertex and a fragment source, compiles and links them and records the
 * uniform locations. Error text travels back through the log pointer to Get, which reports it.
 * Building needs the GL context current.
 */
#include "engine/render/gl/GlProgram.h"

#include <map>
#include <memory>

#include <GLES3/gl3.h>

#include "engine/log/Debug.h"

namespace engine {

namespace {

// Scene programs: one source, features chosen by the defines of ProgramKey.
const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
#if VERTEX_COLOR
layout(location = 3) in vec4 aColor;
#endif
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform mat4 uProj;
uniform mat3 uNormalMatrix;
uniform vec4 uMainST;
uniform vec2 uViewport;
uniform float uOutlineWidth;
uniform float uOutlineMaxDistance;
uniform sampler2D uOutlineWidthTex;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
#if VERTEX_COLOR
out vec4 vColor;
#endif
void main() {
#if VERTEX_COLOR
  vColor = aColor;
#endif
  vec4 world = uModel * vec4(aPosition, 1.0);
  vec3 n = normalize(uNormalMatrix * aNormal);
  vUV = aUV * uMainST.xy + uMainST.zw;
  vNormal = n;
#if OUTLINE != 0 && OUTLINE_WIDTH_TEX
  float widthScale = textureLod(uOutlineWidthTex, vUV, 0.0).r;
#else
  float widthScale = 1.0;  // no width texture: white
#endif
#if OUTLINE == 1
  // World width: "_OutlineWidth" in centimetres along the normal.
  world.xyz += n * (uOutlineWidth * 0.01 * widthScale);
  vWorldPos = world.xyz;
  gl_Position = uViewProj * world;
#elif OUTLINE == 2
  // Screen width: a share of the picture height, thinner beyond "_OutlineScaledMaxDistance".
  vWorldPos = world.xyz;
  vec4 clip = uViewProj * world;
  vec2 dir = (uProj * vec4(mat3(uView) * n, 0.0)).xy;
  float len = length(dir);
  dir = len > 1e-6 ? dir / len : vec2(0.0);
  dir.x *= uViewport.y / uViewport.x;
  float width = uOutlineWidth * 0.01 * widthScale;
  clip.xy += dir * width * min(clip.w, uOutlineMaxDistance);
  gl_Position = clip;
#else
  vWorldPos = world.xyz;
  gl_Position = uViewProj * world;
#endif
}
)";

// MToon's light term is a smoothstep: a shift of 0 and a toony of 0.9 put its edges at 0 and 0.1,
// so a dot product of 0.05 gives an even mix of shade and lit colour. The floor of 1e-5 keeps the
// edges apart at toony 1, where smoothstep would be undefined; the one on the rim power avoids
// pow(0, 0). A mixed outline multiplies by the finished surface colour, so the outline block has
// to follow lighting, rim and emission.
const char* kSceneFragment = R"(
precision highp float;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
#if VERTEX_COLOR
in vec4 vColor;
#endif
uniform vec4 uColor;
uniform vec4 uShadeColor;
uniform vec4 uRimColor;
uniform vec4 uEmission;
uniform vec4 uOutlineColor;
uniform float uCutoff;
uniform float uShadeShift;
uniform float uShadeToony;
uniform float uLightAttenuation;
uniform float uRimMix;
uniform float uRimPower;
uniform float uRimLift;
uniform float uOutlineMix;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform mat4 uView;
uniform sampler2D uMainTex;
uniform sampler2D uShadeTex;
uniform sampler2D uEmissionMap;
uniform sampler2D uSphereAdd;
uniform sampler2D uRimTex;
out vec4 fragColor;
// A texture the material does not have is left out of its variant, with the value it would give
// in its place: white, or black for the sphere-add texture.
void main() {
#if MAIN_TEX
  vec4 mainTex = texture(uMainTex, vUV);
#else
  vec4 mainTex = vec4(1.0);
#endif
  vec4 base = uColor * mainTex;
#if VERTEX_COLOR
  base *= vColor;
#endif
  float alpha = base.a;
#if ALPHA_TEST
  if (alpha < uCutoff) discard;
#endif
#if DISCARD
  if (mainTex.a < 0.5) discard;
#endif
  vec3 N = normalize(vNormal);
#if OUTLINE == 0
  if (!gl_FrontFacing) N = -N;
#endif
  vec3 emission = uEmission.rgb;
#if EMISSION_MAP
  emission *= texture(uEmissionMap, vUV).rgb;
#endif
  vec3 color;
#if PROGRAM_MTOON
  // VRM 0.x MToon: lit and shade colours split by the light term, shifted and sharpened.
  float lit = dot(N, uLightDir);
  lit = smoothstep(uShadeShift, uShadeShift + max(1e-5, 1.0 - uShadeToony), lit);
  vec3 shade = uShadeColor.rgb;
#if SHADE_TEX
  shade *= texture(uShadeTex, vUV).rgb;
#endif
  color = mix(shade, base.rgb, lit);
  vec3 lighting = uLightColor;
  lighting = mix(lighting, vec3(max(1e-5, max(lighting.r, max(lighting.g, lighting.b)))), uLightAttenuation);
  color *= lighting;
  color += uAmbient * base.rgb;
  vec3 V = normalize(uCameraPos - vWorldPos);
  float rim = pow(clamp(1.0 - dot(N, V) + uRimLift, 0.0, 1.0), max(uRimPower, 1e-5));
  vec3 rimLight = rim * uRimColor.rgb;
#if RIM_TEX
  rimLight *= texture(uRimTex, vUV).rgb;
#endif
  color += rimLight * mix(vec3(1.0), lighting + uAmbient, uRimMix);
#if SPHERE_ADD
  vec3 viewN = normalize(mat3(uView) * N);
  color += texture(uSphereAdd, viewN.xy * 0.5 + 0.5).rgb;
#endif
  color += emission;
#if OUTLINE != 0
  vec3 outline = uOutlineColor.rgb;
#if OUTLINE_MIXED
  outline *= mix(vec3(1.0), color, uOutlineMix);
#endif
  color = outline;
#endif
#elif PROGRAM_STANDARD
  float ndl = max(dot(N, uLightDir), 0.0);
  color = base.rgb * (uLightColor * ndl + uAmbient) + emission;
#else
  color = base.rgb;
#endif
#if KEEP_ALPHA
#if PREMULTIPLY
  color *= alpha;
#endif
  fragColor = vec4(color, alpha);
#else
  fragColor = vec4(color, 1.0);
#endif
}
)";

// Image effects: a full-screen triangle.
const char* kImageVertex = R"(
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kImageFragment = R"(
precision highp float;
in vec2 vUV;
uniform sampler2D uMainTex;
uniform sampler2D uSourceTex;
uniform vec2 uTexelSize;
uniform vec2 uViewport;
uniform vec4 uColor;
uniform float uBloom;
uniform float uThreshold;
uniform float uSoftKnee;
uniform float uRadius;
out vec4 fragColor;
vec3 Box4(vec2 uv) {
  vec4 o = uTexelSize.xyxy * vec4(-1.0, -1.0, 1.0, 1.0);
  return 0.25 * (texture(uMainTex, uv + o.xy).rgb + texture(uMainTex, uv + o.zy).rgb +
                 texture(uMainTex, uv + o.xw).rgb + texture(uMainTex, uv + o.zw).rgb);
}
void main() {
#if PROGRAM_COPY
  fragColor = texture(uMainTex, vUV);
#elif PROGRAM_CIRCLE
  // Distance from the centre in units of half the shorter side: 1 touches the nearer edges.
  vec2 p = (vUV - 0.5) * uViewport / (0.5 * min(uViewport.x, uViewport.y));
  vec4 source = texture(uMainTex, vUV);
  fragColor = length(p) > uRadius ? uColor : source;
#elif PASS == 0
  // Bright pass with a soft knee, downsampled.
  vec3 c = Box4(vUV);
  float brightness = max(c.r, max(c.g, c.b));
  float knee = uThreshold * uSoftKnee + 1e-5;
  float soft = clamp(brightness - uThreshold + knee, 0.0, 2.0 * knee);
  soft = soft * soft / (4.0 * knee);
  float contribution = max(soft, brightness - uThreshold) / max(brightness, 1e-5);
  fragColor = vec4(c * contribution, 1.0);
#elif PASS == 1
  fragColor = vec4(Box4(vUV), 1.0);
#elif PASS == 2
  // Upsampling; the destination keeps its own picture (additive blending).
  fragColor = vec4(Box4(vUV), 1.0);
#else
  vec4 source = texture(uSourceTex, vUV);
  fragColor = vec4(source.rgb + texture(uMainTex, vUV).rgb * uBloom, source.a);
#endif
}
)";

// Every switch is written out, also when it is 0, because GLSL ES rejects an undefined name in an
// #if instead of reading it as 0. A scene program other than MToon and Standard sets no program
// define and gets the plain base colour.
std::string Defines(const ProgramKey& k) {
  // The version directive must be on the first line of a shader, and the sources above open with a
  // line break, so it has to come from this header.
  std::string d = "#version 300 es\n";
  auto def = [&](const char* name, int value) { d += "#define " + std::string(name) + " " + std::to_string(value) + "\n"; };
  def("PROGRAM_MTOON", k.program == ShaderProgram::MToon);
  def("PROGRAM_STANDARD", k.program == ShaderProgram::Standard);
  def("PROGRAM_COPY", k.program == ShaderProgram::ImageCopy);
  def("PROGRAM_CIRCLE", k.program == ShaderProgram::ImageCircleOut);
  def("ALPHA_TEST", k.alphaTest);
  def("KEEP_ALPHA", k.keepAlpha);
  def("PREMULTIPLY", k.premultiply);
  def("DISCARD", k.discard);
  def("OUTLINE", k.outline);
  def("OUTLINE_MIXED", k.outlineMixed);
  def("PASS", k.pass);
  def("VERTEX_COLOR", k.vertexColor);
  // SourceTex gets no define: the last bloom step samples it unconditionally.
  def("MAIN_TEX", k.HasTexture(GlProgram::MainTex));
  def("SHADE_TEX", k.HasTexture(GlProgram::ShadeTex));
  def("EMISSION_MAP", k.HasTexture(GlProgram::EmissionMap));
  def("SPHERE_ADD", k.HasTexture(GlProgram::SphereAdd));
  def("RIM_TEX", k.HasTexture(GlProgram::RimTex));
  def("OUTLINE_WIDTH_TEX", k.HasTexture(GlProgram::OutlineWidthTex));
  return d;
}

// Chooses the pair of sources in Build. An image program left out here would be built from the
// scene sources.
bool IsImage(ShaderProgram p) {
  return p == ShaderProgram::ImageBloom || p == ShaderProgram::ImageCircleOut || p == ShaderProgram::ImageCopy;
}

// Returns a shader the caller must delete, or 0 with the reason in log; log is left alone on
// success.
GLuint Compile(GLenum stage, const std::string& source, std::string* log) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[2048];
    GLsizei n = 0;
    // A log longer than the buffer is cut off. n excludes the terminating zero, so the string gets
    // exactly the text.
    glGetShaderInfoLog(s, sizeof buffer, &n, buffer);
    *log = std::string(stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + std::string(buffer, n);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Returns null with log filled when a stage or the link fails, after deleting whatever GL objects
// it had made by then.
std::unique_ptr<GlProgram> Build(const ProgramKey& key, std::string* log) {
  const bool image = IsImage(key.program);
  const std::string head = Defines(key);
  GLuint vs = Compile(GL_VERTEX_SHADER, head + (image ? kImageVertex : kSceneVertex), log);
  if (!vs) return nullptr;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, head + (image ? kImageFragment : kSceneFragment), log);
  if (!fs) {
    glDeleteShader(vs);
    return nullptr;
  }
  GLuint id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  // Attached shaders are only marked for deletion here and go away with the program, so this one
  // place covers both a good and a failed link.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[2048];
    GLsizei n = 0;
    glGetProgramInfoLog(id, sizeof buffer, &n, buffer);
    *log = "link: " + std::string(buffer, n);
    glDeleteProgram(id);
    return nullptr;
  }
  auto p = std::make_unique<GlProgram>();
  p->id = id;
  // A uniform this variant lacks, or that the GLSL compiler dropped as unused, yields -1. GL
  // ignores a glUniform call on location -1, so drawing code can set values without asking which
  // variant it has.
  auto at = [&](const char* n) { return glGetUniformLocation(id, n); };
  p->model = at("uModel");
  p->viewProj = at("uViewProj");
  p->view = at("uView");
  p->proj = at("uProj");
  p->normalMatrix = at("uNormalMatrix");
  p->cameraPos = at("uCameraPos");
  p->viewport = at("uViewport");
  p->lightDir = at("uLightDir");
  p->lightColor = at("uLightColor");
  p->ambient = at("uAmbient");
  p->color = at("uColor");
  p->shadeColor = at("uShadeColor");
  p->rimColor = at("uRimColor");
  p->emission = at("uEmission");
  p->outlineColor = at("uOutlineColor");
  p->mainST = at("uMainST");
  p->cutoff = at("uCutoff");
  p->shadeShift = at("uShadeShift");
  p->shadeToony = at("uShadeToony");
  p->lightAttenuation = at("uLightAttenuation");
  p->rimMix = at("uRimMix");
  p->rimPower = at("uRimPower");
  p->rimLift = at("uRimLift");
  p->outlineWidth = at("uOutlineWidth");
  p->outlineMaxDistance = at("uOutlineMaxDistance");
  p->outlineMix = at("uOutlineMix");
  p->bloom = at("uBloom");
  p->threshold = at("uThreshold");
  p->softKnee = at("uSoftKnee");
  p->radius = at("uRadius");
  p->texelSize = at("uTexelSize");
  // glUniform1i writes to the program in use, so the new one must be bound while its samplers are
  // set.
  glUseProgram(id);
  const char* samplers[GlProgram::UnitCount] = {"uMainTex", "uShadeTex",           "uEmissionMap", "uSphereAdd",
                                                "uRimTex",  "uOutlineWidthTex",    "uSourceTex"};
  // The names stand in the order of GlProgram::Unit, because the index becomes the texture unit.
  // The values stay with the program, so draws need only bind textures to those units.
  for (int u = 0; u < GlProgram::UnitCount; ++u)
    if (GLint loc = at(samplers[u]); loc >= 0) glUniform1i(loc, u);
  // A miss in Get therefore leaves no program bound, whatever was bound before; call glUseProgram
  // after Get, not before.
  glUseProgram(0);
  return p;
}

}  // namespace

// The map owns the programs and never drops an entry, so the returned pointer stays good while
// other variants are added.
const GlProgram* GlProgram::Get(const ProgramKey& key) {
  // Failed keys stay in the map as null so a broken variant is reported once.
  static std::map<uint32_t, std::unique_ptr<GlProgram>> cache;
  // Keys stay distinct only while each field fits its bits: 4 for the program, 2 for outline, 4
  // for pass, 16 for textures. Outline 2 with texture bits 0 and 1 adds 512 + 196608 = 197120 to
  // the program's number; the error message below prints this value.
  const uint32_t packed = key.Pack();
  auto it = cache.find(packed);
  if (it == cache.end()) {
    std::string log;
    auto program = Build(key, &log);
    if (!program) Debug::LogError("Render: shader variant " + std::to_string(packed) + " does not compile: " + log);
    it = cache.emplace(packed, std::move(program)).first;
  }
  return it->second.get();
}

}  // namespace engine
