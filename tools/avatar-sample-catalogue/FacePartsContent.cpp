/*
 * Generates the head, eye, mouth, nose, brow and face-paint models from simple solids and
 * registers one template per catalogue entry. Each builder places its mesh relative to the bones
 * of the model's skeleton, scaled by the body size, then adds a skinned renderer with its
 * material. Heads, eyes and mouths also get blend shapes, computed from the same mesh builder that
 * made the mesh, and their weights are set up last. Heads and mouths share one set of face-shape
 * formulas, so that the lips move with the face around them.
 */
#include "tools/avatar-sample-catalogue/FacePartsContent.h"

#include <algorithm>
#include <cmath>

#include "tools/avatar-sample-catalogue/CatalogueNaming.h"
#include "tools/avatar-sample-catalogue/MaterialKit.h"
#include "tools/avatar-sample-catalogue/Palette.h"
#include "tools/avatar-sample-catalogue/PartsAssemblyContent.h"
#include "tools/avatar-sample-catalogue/TextureKit.h"

namespace avs {

// The index of a name here is the case number in FaceShape, so reorder or extend both together.
// AddHead and AddMouth loop over exactly these seven.
const char* const FacePartsContent::kFaceShapes[7] = {"Face.Fat",     "Face.Square",  "Face.Ebge",   "Face.Long",
                                                      "Face.Short_B", "Face.Short_A", "Face.Slender"};

namespace {

using glm::vec3;

// Vertex tags that tell the two eyes apart while they share one mesh; the blend-shape functions
// get the tag back with each vertex.
constexpr int kLeft = 1, kRight = 2;

// Body size relative to a skeleton whose hips stand 0.88 high: hips at 0.792 give 0.9. The
// builders multiply their offsets by it so that the parts fit smaller and larger bodies.
float Size(const PartModel& m) { return m.skeleton().World("hips").y / 0.88f; }

// Also the reference point of the face shapes, for the mouth as well as the head, so moving it
// shifts the zone they act on.
vec3 FaceCenter(const PartModel& m) { return m.skeleton().World("head") + vec3(0, 0.09f, 0.005f) * Size(m); }
// At size 1 an odd number gives radii of 0.085, 0.11 and 0.095, an even one 0.091, 0.105 and
// 0.095.
vec3 FaceRadii(const PartModel& m, int number) {
  vec3 r = vec3(0.085f, 0.11f, 0.095f) * Size(m);
  if (number % 2 == 0) r += vec3(0.006f, -0.005f, 0.0f);  // the second head of each letter is rounder
  return r;
}

// Makes one zero weight per blend shape, so the shapes start switched off. Call it after the last
// AddBlendShape, or the later shapes have no weight.
void SetWeights(engine::SkinnedMeshRenderer& r) { r.blendShapeWeights.assign(r.sharedMesh->blendShapes.size(), 0.0f); }

// Face shapes for a mesh centred at `c`: what each shape does to a vertex at p.
vec3 FaceShape(int shape, const vec3& p, const vec3& c, float amount) {
  // Runs from 0 at the face centre and above to 1 at 0.1 or more below it, which leaves the upper
  // face still in the shapes that use it.
  float lower = std::clamp((c.y - p.y) / 0.1f, 0.0f, 1.0f);
  float side = p.x - c.x;
  switch (shape) {
    // Widens in proportion to the distance from the middle: a vertex 0.04 to the side and 0.05
    // below the centre has lower = 0.5 and moves out by 0.04 * 0.15 * 0.5 = 0.003.
    case 0: return vec3(side * 0.15f * lower, 0, 0) * amount;                                  // Fat
    // Squaring keeps the widening near the jaw: halfway down it has a quarter of its full
    // strength.
    case 1: return vec3(side * 0.25f * lower * lower, -0.004f * lower, 0) * amount;            // Square
    case 2: return vec3(-side * 0.1f * lower, -0.01f * lower * lower, 0.006f * lower) * amount;  // Ebge (pointed chin)
    // Stretches both ways from the centre: 0.1 above moves up by 0.008, 0.1 below moves down by
    // 0.008.
    case 3: return vec3(0, (p.y - c.y) * 0.08f, 0) * amount;                                   // Long
    case 4: return vec3(0, 0.012f * lower, 0) * amount;                                        // Short_B (lower face)
    case 5: return vec3(0, -0.01f * std::clamp((p.y - c.y) / 0.1f, 0.0f, 1.0f), 0) * amount;  // Short_A (upper face)
    default: return vec3(-side * 0.1f, 0, 0) * amount;                                         // Slender
  }
}

}  // namespace

// Builds the skull and two small flat ellipsoids at its sides, the ears, as one mesh. The first
// argument of Segment is the bone's place in the list given to AddSkinned, so both orders must
// agree.
void FacePartsContent::AddHead(PartModel& m, int number, int variation) {
  const vec3 c = FaceCenter(m), r = FaceRadii(m, number);
  MeshBuilder b;
  b.SetBones({m.Segment(0, "head"), m.Segment(1, "neck", "head")});
  b.Ellipsoid(c, r, 16, 12);
  for (float x : {-1.0f, 1.0f}) b.Ellipsoid(c + vec3(x * r.x * 0.97f, -0.01f, -0.005f), vec3(0.012f, 0.022f, 0.01f) * Size(m), 6, 4);
  auto face = TextureKit::Skin("face_" + CatalogueNaming::Number(number) + "_" + CatalogueNaming::Variation(variation),
                               Palette::Skin(Palette::Pick(number, variation)), true);
  auto& renderer = m.AddSkinned("mesh_face", b, "face", {"head", "neck"}, {MaterialKit::Skin("face", face)});
  // The builder still holds the vertices the mesh was made from, so the offsets line up with it;
  // add no geometry to it between AddSkinned and here.
  for (int s = 0; s < 7; ++s)
    MeshBuilder::AddBlendShape(*renderer.sharedMesh, b, kFaceShapes[s],
                               [&](const vec3& p, int) { return FaceShape(s, p, c, 1.0f); });
  SetWeights(renderer);
}

// Puts both eyes into one mesh, each bound to its own eye bone so that it can turn alone. The tags
// let one blend shape act on one eye.
void FacePartsContent::AddEyes(PartModel& m, int number, int variation) {
  MeshBuilder b;
  const float s = Size(m);
  const vec3 radii = vec3(0.017f, 0.013f, 0.006f) * s * (number % 2 == 0 ? 1.1f : 1.0f);
  vec3 centers[2];
  int slot = 0;
  for (const char* bone : {"leftEye", "rightEye"}) {
    vec3 c = m.skeleton().World(bone) + vec3(0, 0, 0.013f) * s;
    centers[slot] = c;
    b.SetTag(slot == 0 ? kLeft : kRight);
    b.SetBones({m.Segment(slot, bone)});
    // Remembers where this eye's vertices start, so that the flat projection of the iris covers
    // this eye and is centred on it.
    size_t first = b.vertexCount();
    b.Ellipsoid(c, radii, 12, 8);
    b.PlanarUv(first, c, {radii.x, radii.y});
    ++slot;
  }
  auto iris = TextureKit::Iris("iris_" + CatalogueNaming::Number(number) + "_" + CatalogueNaming::Variation(variation),
                               Palette::Iris(Palette::Pick(number, variation)));
  auto& renderer = m.AddSkinned("mesh_BlendShapeEye", b, "eyes", {"leftEye", "rightEye", "head"}, {MaterialKit::Eye("eye", iris)});
  auto centre = [&](int tag) { return centers[tag == kLeft ? 0 : 1]; };
  // Closing pulls every vertex of that eye to its centre line.
  for (auto [name, which] : {std::pair{"Eye.Left", kLeft}, std::pair{"Eye.Right", kRight}})
    MeshBuilder::AddBlendShape(*renderer.sharedMesh, b, name, [&, which = which](const vec3& p, int tag) {
      // A vertex 0.01 above the centre moves down by 0.0095, leaving a thin slit rather than a
      // flat, zero-height eye. Vertices of the other eye stay put.
      return tag == which ? vec3(0, (centre(tag).y - p.y) * 0.95f, 0) : vec3(0);
    });
  // Happy: the lower lid rises into an arc. Sad: the outer upper corners drop.
  MeshBuilder::AddBlendShape(*renderer.sharedMesh, b, "Eye.Happy", [&](const vec3& p, int tag) {
    // The factor above 1 carries the lower edge past the centre: 0.01 below rises by 0.016 and
    // ends 0.006 above it. The upper half sinks by a fifth of its height.
    float below = centre(tag).y - p.y;
    return vec3(0, below > 0 ? below * 1.6f : -0.2f * (p.y - centre(tag).y), 0);
  });
  MeshBuilder::AddBlendShape(*renderer.sharedMesh, b, "Eye.Sad", [&](const vec3& p, int tag) {
    vec3 c = centre(tag);
    // Absolute x values make one formula serve both eyes, since outward means away from x = 0 on
    // either side. The drop is the product of both factors, so the inner and lower parts stay
    // still.
    float outward = std::clamp((std::abs(p.x) - std::abs(c.x)) / radii.x, 0.0f, 1.0f);
    float above = std::clamp((p.y - c.y) / radii.y, 0.0f, 1.0f);
    return vec3(0, -0.6f * radii.y * outward * above, 0);
  });
  SetWeights(renderer);
}

// Builds the lips as one ellipsoid around a centre c, bound to the jaw and the head. The mouth
// shapes below are all measured from c in units of the lip radii, so they follow the body size and
// the lip width.
void FacePartsContent::AddMouth(PartModel& m, int number) {
  const float s = Size(m);
  const vec3 c = m.skeleton().World("head") + vec3(0, 0.035f, 0.086f) * s;
  const vec3 r = vec3(number % 2 == 0 ? 0.025f : 0.022f, 0.006f, 0.004f) * s;
  MeshBuilder b;
  b.SetBones({m.Segment(0, "jaw"), m.Segment(1, "head")});
  b.Ellipsoid(c, r, 12, 6);
  auto lips = TextureKit::Cloth("lips_" + CatalogueNaming::Number(number), {0.75f, 0.3f, 0.32f, 1}, {0.55f, 0.15f, 0.2f, 1},
                                TextureKit::Pattern::Plain);
  auto& renderer = m.AddSkinned("mesh_mouth", b, "mouth", {"jaw", "head"}, {MaterialKit::Costume("mouth", lips)});
  auto below = [&](const vec3& p) { return std::clamp((c.y - p.y) / r.y, 0.0f, 1.0f); };
  auto above = [&](const vec3& p) { return std::clamp((p.y - c.y) / r.y, 0.0f, 1.0f); };
  // Squared distance from the middle, 0 there and 1 at the ends, so a smile or frown bends the
  // lips into a curve instead of shifting them whole.
  auto corner = [&](const vec3& p) { float t = std::abs(p.x - c.x) / r.x; return t * t; };
  // width scales the lips sideways, with 1 leaving them as they are; open and lift move the lower
  // and upper lip in multiples of r.y; forward pushes the mouth out in multiples of r.z.
  struct Vowel {
    const char* name;
    float width, open, lift, forward;
  };
  for (const Vowel& v : {Vowel{"Mouth.a", 1.0f, 2.4f, 0.3f, 0}, Vowel{"Mouth.i", 1.3f, 0.4f, 0, 0},
                         Vowel{"Mouth.u", 0.65f, 0.6f, 0.1f, 0.5f}, Vowel{"Mouth.e", 1.15f, 1.2f, 0.1f, 0},
                         Vowel{"Mouth.o", 0.75f, 1.8f, 0.4f, 0.3f}})
    MeshBuilder::AddBlendShape(*renderer.sharedMesh, b, v.name, [&, v](const vec3& p, int) {
      // For "Mouth.a" at size 1 the lowest point drops by 2.4 * 0.006 = 0.0144 and the highest
      // rises by 0.0018. For "Mouth.u" a corner at 0.022 moves in by 0.0077.
      return vec3((p.x - c.x) * (v.width - 1.0f), -below(p) * r.y * v.open + above(p) * r.y * v.lift, v.forward * r.z);
    });
  MeshBuilder::AddBlendShape(*renderer.sharedMesh, b, "Mouth.Happy",
                             [&](const vec3& p, int) { return vec3(0, corner(p) * r.y * 1.2f, 0); });
  MeshBuilder::AddBlendShape(*renderer.sharedMesh, b, "Mouth.Sad",
                             [&](const vec3& p, int) { return vec3(0, -corner(p) * r.y, 0); });
  // The mouth follows the face shapes of the head.
  const vec3 face = FaceCenter(m);
  // Passes the face centre, not the mouth centre, so a lip vertex gets the same offset as a head
  // vertex at that place. At size 1 the mouth lies 0.055 below it, so lower is about 0.55 there.
  for (int k = 0; k < 7; ++k)
    MeshBuilder::AddBlendShape(*renderer.sharedMesh, b, kFaceShapes[k],
                               [&](const vec3& p, int) { return FaceShape(k, p, face, 1.0f); });
  SetWeights(renderer);
}

void FacePartsContent::AddNose(PartModel& m, int number, int variation) {
  const float s = Size(m);
  const vec3 c = m.skeleton().World("head") + vec3(0, 0.06f, 0.094f) * s;
  MeshBuilder b;
  b.SetBones({m.Segment(0, "head")});
  b.Ellipsoid(c, vec3(number % 2 == 0 ? 0.013f : 0.01f, 0.016f, 0.012f) * s, 8, 6);
  // The same pick as in AddHead, so a nose and a head of equal number and variation get the same
  // skin tone.
  int pick = Palette::Pick(number, variation);
  auto tone = TextureKit::Skin("nose_skin", Palette::Skin(pick), false);
  auto material = MaterialKit::Skin("nose", tone);
  // The nose shading the face material takes ("_NoseTex").
  material->SetTexture("_NoseTex", TextureKit::Mark("nose_tex_" + CatalogueNaming::Variation(variation),
                                                    {0.8f, 0.55f, 0.5f, 0.6f}, 1));
  m.AddSkinned("mesh_nose", b, "nose", {"head"}, {material});
}

void FacePartsContent::AddBrows(PartModel& m, int number, int variation) {
  const float s = Size(m);
  MeshBuilder b;
  int slot = 0;
  for (const char* eye : {"leftEye", "rightEye"}) {
    vec3 e = m.skeleton().World(eye);
    // Mirrors the brow by the side the eye lies on, so inner points to the middle of the face
    // whichever bone comes first.
    float x = e.x < 0 ? -1.0f : 1.0f;
    // Inner ends sit at 0.028 and outer ends at 0.026 plus the tilt: even numbers end at 0.030,
    // slightly raised, and odd ones at 0.024, lowered.
    float tilt = number % 2 == 0 ? 0.004f : -0.002f;  // raised or lowered outer ends
    vec3 inner = e + vec3(-x * 0.011f, 0.028f, 0.016f) * s, outer = e + vec3(x * 0.016f, 0.026f + tilt, 0.011f) * s;
    b.SetBones({m.Segment(0, "head")});
    b.SetTag(slot == 0 ? kLeft : kRight);
    b.Tube(inner, outer, 0.0035f * s, 0.0025f * s, 6, 2, true, 0.5f);
    ++slot;
  }
  engine::Color hair = Palette::Hair(Palette::Pick(number, variation));
  engine::Color dark{hair.r * 0.6f, hair.g * 0.6f, hair.b * 0.6f, 1};
  auto texture = TextureKit::Cloth("brow_tex_" + CatalogueNaming::Number(number) + "_" + CatalogueNaming::Variation(variation),
                                   dark, hair, TextureKit::Pattern::Stripes);
  m.AddSkinned("mesh_brow", b, "brows", {"head"}, {MaterialKit::HairBlow("brow", texture)});
}

void FacePartsContent::AddFacePaint(PartModel& m, int number, int variation) {
  const float s = Size(m);
  // Uses the radii of head 1 whatever the paint's number, so the patches of all paints sit at the
  // same place.
  const vec3 c = FaceCenter(m), r = FaceRadii(m, 1);
  MeshBuilder b;
  b.SetBones({m.Segment(0, "head")});
  for (float x : {-1.0f, 1.0f}) {
    // On the cheek, just above the face surface, facing out and forward.
    vec3 normal = glm::normalize(vec3(x * 0.6f, 0, 1));
    vec3 at = c + vec3(x * r.x * 0.55f, -0.035f * s, 0) + normal * (r.z * 0.82f);
    // The cross product with the up axis gives a horizontal direction at right angles to the
    // normal, so the quad faces along the normal.
    vec3 right = glm::normalize(glm::cross(vec3(0, 1, 0), normal)) * 0.012f * s;
    b.Quad(at, right, vec3(0, 0.012f, 0) * s, false);
  }
  int pick = Palette::Pick(number, variation);
  auto texture = TextureKit::Mark("paint_tex_" + CatalogueNaming::Number(number) + "_" + CatalogueNaming::Variation(variation),
                                  Palette::Accent(pick), number);
  auto material = MaterialKit::Costume("facepaint", texture);
  // The tag, cutoff, keyword and queue together select alpha-tested drawing, where texels below an
  // alpha of 0.5 are dropped. Change them as one set.
  material->SetOverrideTag("RenderType", "TransparentCutout");
  material->SetFloat("_Cutoff", 0.5f);
  material->EnableKeyword("_ALPHATEST_ON");
  material->setRenderQueue(2450);
  // The face-paint texture the face material takes ("_SubTex").
  material->SetTexture("_SubTex", texture);
  m.AddSkinned("mesh_facepaint", b, "facepaint", {"head"}, {material});
}

// Each entry gets a fresh model: the mesh is added first, then the part assembly, and the finished
// root is registered last. Any gender letter other than 'm' uses the female skeleton.
void FacePartsContent::Add(CatalogueContent& content) {
  auto skeletonFor = [](char g) {
    return HumanoidSkeleton(g == 'm' ? HumanoidSkeleton::Gender::Male : HumanoidSkeleton::Gender::Female);
  };
  for (const auto& part : CatalogueNaming::Parts("head"))
    for (int v : part.variations) {
      PartModel m(part.rootName(v), skeletonFor(part.gender));
      AddHead(m, part.number, v);
      PartsAssemblyContent::Part(m, "head", part, v);
      content.AddTemplate(part.bundle(), part.asset(v), m.root());
    }
  // Reserve heads.
  for (char g : {'f', 'm'}) {
    // One fixed head per gender, number 1 with variation 1, under names of its own instead of the
    // ones the catalogue entries produce.
    std::string asset = g == 'f' ? "head_female" : "head_male";
    PartModel m(asset, skeletonFor(g));
    AddHead(m, 1, 1);
    PartsAssemblyContent::Part(m, "head", {"head", g, 1, {}}, 1);
    content.AddTemplate(std::string("head_") + g + "_res", asset + ".prefab", m.root());
  }
  for (const auto& part : CatalogueNaming::Parts("eye"))
    for (int v : part.variations) {
      PartModel m(part.rootName(v), skeletonFor(part.gender));
      AddEyes(m, part.number, v);
      PartsAssemblyContent::Part(m, "eye", part, v);
      content.AddTemplate(part.bundle(), part.asset(v), m.root());
    }
  for (const auto& part : CatalogueNaming::Parts("mouth")) {
    // Mouths have no loop over variations; 0 stands in for it in the name, the assembly and the
    // asset, and all three must agree.
    PartModel m(part.rootName(0), skeletonFor(part.gender));
    AddMouth(m, part.number);
    PartsAssemblyContent::Part(m, "mouth", part, 0);
    content.AddTemplate(part.bundle(), part.asset(0), m.root());
  }
  using Adder = void (*)(PartModel&, int, int);
  // These three builders share one signature, so a table of type names and functions replaces
  // three equal loops. The name serves both to list the parts and to assemble them.
  for (auto [type, add] : {std::pair<const char*, Adder>{"nose", &AddNose}, {"brow", &AddBrows}, {"facepaint", &AddFacePaint}})
    for (const auto& part : CatalogueNaming::Parts(type))
      for (int v : part.variations) {
        PartModel m(part.rootName(v), skeletonFor(part.gender));
        add(m, part.number, v);
        PartsAssemblyContent::Part(m, type, part, v);
        content.AddTemplate(part.bundle(), part.asset(v), m.root());
      }
}

}  // namespace avs
