/*
 * Builds body and garment meshes from tubes, boxes and ellipsoids placed at skeleton joints, and
 * stores each variation as a template. A design chosen from type, gender and number decides both
 * which extra bones a garment gets and which shapes are drawn, so both steps must receive the same
 * three values. The bones go into the skeleton first, the model is made from it, and the mesh,
 * assembly and motion steps work on that model before it is written. Sizes follow the skeleton's
 * hip height.
 */
#include "tools/avatar-sample-catalogue/ClothesContent.h"

#include "tools/avatar-sample-catalogue/MotionContent.h"

#include "tools/avatar-sample-catalogue/CatalogueNaming.h"
#include "tools/avatar-sample-catalogue/MaterialKit.h"
#include "tools/avatar-sample-catalogue/Palette.h"
#include "tools/avatar-sample-catalogue/PartsAssemblyContent.h"
#include "tools/avatar-sample-catalogue/TextureKit.h"

namespace avs {

namespace {

using glm::vec3;

// Scale relative to a skeleton whose hips are 0.88 high: hips at 0.88 give 1, hips at 0.968 give
// 1.1.
float SizeOf(const HumanoidSkeleton& sk) { return sk.World("hips").y / 0.88f; }
// Told from size alone, since the mesh code gets no gender for the body. A skeleton more than 1%
// above the reference size counts as male.
bool Male(const HumanoidSkeleton& sk) { return SizeOf(sk) > 1.01f; }

enum class Cut { Skirt, Shorts, Pants };

// What each garment is made of.
struct Design {
  bool torso = false, longSleeves = false, shortSleeves = false, tie = false;
  Cut legs = Cut::Pants;
  bool hasLegs = false;
  float skirtLength = 0.3f;
};

// Socks, shoes and unknown types keep the defaults, with neither torso nor legs, so they add no
// bones here and AddGarment draws socks and shoes in branches of their own.
Design DesignOf(const std::string& type, char gender, int number) {
  Design d;
  if (type == "tops") {
    d.torso = true;
    (number % 2 == 0 ? d.longSleeves : d.shortSleeves) = true;
  } else if (type == "bottoms") {
    d.hasLegs = true;
    if (gender == 'f') d.legs = number == 3 ? Cut::Skirt : Cut::Shorts;
    else d.legs = number == 1 ? Cut::Pants : Cut::Shorts;
  } else if (type == "setup") {
    d.torso = d.hasLegs = true;
    // Female sets 1 and 2 have no sleeves and set 3 has short ones; set 2 has the longer skirt.
    // Only male sets wear a tie.
    if (gender == 'f') {
      d.legs = Cut::Skirt;
      d.skirtLength = number == 2 ? 0.5f : 0.3f;
      d.shortSleeves = number == 3;
    } else if (gender == 'm') {
      d.legs = Cut::Pants;
      d.longSleeves = true;
      d.tie = true;
    } else {
      d.legs = Cut::Pants;
      d.shortSleeves = true;
    }
  }
  return d;
}

// The segments of the body's bones: slot i is bones[i].
struct BoneList {
  std::vector<std::string> names;
  std::vector<MeshBuilder::Segment> segments;
  void Add(const PartModel& m, const std::string& bone, const std::string& to = {}) {
    // The name is pushed first so that size minus one is this bone's slot: the first bone gets 0,
    // the second 1. Both vectors must grow together.
    names.push_back(bone);
    segments.push_back(m.Segment(int(names.size() - 1), bone, to));
  }
  void AddChainOf(const PartModel& m, const std::string& chain, int count) {
    for (int i = 1; i <= count; ++i) {
      std::string bone = chain + "_" + std::to_string(i);
      // The last bone of a chain has no following bone to end at, so its target name stays empty.
      Add(m, bone, i < count ? chain + "_" + std::to_string(i + 1) : std::string());
    }
  }
};

// The order here fixes the slot numbers: five trunk bones take 0 to 4, the left side 5 to 11 and
// the right side 12 to 18. Chains added by a garment therefore start at 19.
BoneList BodyBones(const PartModel& m) {
  BoneList l;
  l.Add(m, "hips", "spine");
  l.Add(m, "spine", "spine_1");
  l.Add(m, "spine_1", "spine_2");
  l.Add(m, "spine_2", "neck");
  l.Add(m, "neck", "head");
  for (const char* side : {"left", "right"}) {
    std::string p = side;
    l.Add(m, p + "Shoulder", p + "UpperArm");
    l.Add(m, p + "UpperArm", p + "LowerArm");
    l.Add(m, p + "LowerArm", p + "Hand");
    l.Add(m, p + "Hand", p + "MiddleProximal");
    l.Add(m, p + "UpperLeg", p + "LowerLeg");
    l.Add(m, p + "LowerLeg", p + "Foot");
    l.Add(m, p + "Foot", p + "Toes");
  }
  return l;
}

const char* kSkirtChains[] = {"skirt_front", "skirt_back", "skirt_left", "skirt_right"};
// Paired by index with the chain names above; left is -x, as in the hand offsets of AddBody.
const vec3 kSkirtDirections[] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}};

}  // namespace

// Must run before the PartModel is made, because AddGarment looks these bones up through the
// model's skeleton.
void ClothesContent::AddBones(HumanoidSkeleton& sk, const std::string& type, char gender, int number) {
  const float s = SizeOf(sk);
  Design d = DesignOf(type, gender, number);
  if (d.torso) {
    sk.Add("topshem_root", "hips", vec3(0, 0.05f, 0) * s);
    sk.AddChain("hem_front", "topshem_root", vec3(0, -0.02f, 0.12f) * s, vec3(0, -0.05f, 0.01f) * s, 2);
    sk.AddChain("hem_back", "topshem_root", vec3(0, -0.02f, -0.11f) * s, vec3(0, -0.05f, -0.01f) * s, 2);
  }
  if (d.hasLegs && d.legs == Cut::Skirt) {
    sk.Add("skirt_root", "hips", vec3(0));
    // Two bones share the skirt's length, so a length of 0.3 gives a drop of 0.15 per step, with
    // 0.04 outwards for the flare.
    float step = d.skirtLength * 0.5f;
    for (int i = 0; i < 4; ++i)
      sk.AddChain(kSkirtChains[i], "skirt_root", (kSkirtDirections[i] * 0.15f + vec3(0, -0.02f, 0)) * s,
                  (kSkirtDirections[i] * 0.04f + vec3(0, -step, 0)) * s, 2);
  }
  if (d.tie) {
    sk.Add("tie_root", "spine_2", vec3(0, 0.08f, 0.11f) * s);
    sk.AddChain("tie", "tie_root", vec3(0, -0.08f, 0.01f) * s, vec3(0, -0.1f, 0.01f) * s, 2);
  }
}

void ClothesContent::AddBody(PartModel& m, int number, int variation) {
  const HumanoidSkeleton& sk = m.skeleton();
  // Even-numbered bodies are 8% slimmer at the waist, pelvis and thighs. Shoulders, arms and lower
  // legs ignore this factor.
  const float s = SizeOf(sk), w = Male(sk) ? 1.1f : 1.0f, slim = number % 2 == 0 ? 0.92f : 1.0f;
  BoneList bones = BodyBones(m);
  MeshBuilder b;
  b.SetBones(bones.segments);
  auto at = [&](const char* bone) { return sk.World(bone); };
  b.Tube(at("hips") + vec3(0, -0.02f, 0) * s, at("spine_2") + vec3(0, 0.09f, 0) * s, 0.13f * s * w * slim, 0.14f * s * w,
         12, 6, true, 0.7f);
  b.Ellipsoid(at("hips") + vec3(0, -0.03f, 0) * s, vec3(0.15f * w, 0.1f, 0.1f) * s * slim, 12, 6);
  b.Tube(at("neck"), at("head"), 0.04f * s * w, 0.038f * s * w, 8, 2, false);
  for (const char* side : {"left", "right"}) {
    std::string p = side;
    // Pushes the hand box outwards from the wrist, which is towards -x on the left.
    float x = p == "left" ? -1.0f : 1.0f;
    b.Ellipsoid(at((p + "UpperArm").c_str()), vec3(0.05f) * s * w, 8, 6);
    b.Tube(at((p + "UpperArm").c_str()), at((p + "LowerArm").c_str()), 0.045f * s * w, 0.037f * s * w, 8, 4);
    b.Tube(at((p + "LowerArm").c_str()), at((p + "Hand").c_str()), 0.036f * s * w, 0.03f * s * w, 8, 4);
    b.Box(at((p + "Hand").c_str()) + vec3(x * 0.045f, 0, 0) * s, vec3(0.09f, 0.025f, 0.075f) * s);
    b.Tube(at((p + "UpperLeg").c_str()), at((p + "LowerLeg").c_str()), 0.075f * s * w * slim, 0.052f * s * w, 10, 5);
    b.Tube(at((p + "LowerLeg").c_str()), at((p + "Foot").c_str()), 0.05f * s * w, 0.035f * s * w, 10, 5);
    b.Box(at((p + "Foot").c_str()) + vec3(0, -0.035f, 0.04f) * s, vec3(0.08f, 0.05f, 0.2f) * s);
  }
  int pick = Palette::Pick(number, variation);
  // The texture name leaves out the gender. That is consistent because the colour depends only on
  // number and variation, so the male and female bodies with equal values ask for the same skin.
  auto skin = TextureKit::Skin("body_" + CatalogueNaming::Number(number) + "_" + CatalogueNaming::Variation(variation),
                               Palette::Skin(pick), false);
  m.AddSkinned("mesh_body", b, "body", bones.names, {MaterialKit::Skin("body", skin)});
}

// Expects a skeleton already extended by AddBones with the same type, gender and number; a tie,
// for example, is drawn from the position of "tie_root".
void ClothesContent::AddGarment(PartModel& m, const std::string& type, char gender, int number, int variation) {
  const HumanoidSkeleton& sk = m.skeleton();
  const float s = SizeOf(sk), w = Male(sk) ? 1.1f : 1.0f;
  const Design d = DesignOf(type, gender, number);
  auto at = [&](const std::string& bone) { return sk.World(bone); };
  BoneList bones = BodyBones(m);
  if (sk.Has("hem_front")) bones.AddChainOf(m, "hem_front", 2), bones.AddChainOf(m, "hem_back", 2);
  if (sk.Has("skirt_front_1"))
    for (const char* chain : kSkirtChains) bones.AddChainOf(m, chain, 2);
  MeshBuilder b;
  b.SetBones(bones.segments);
  // Clearance between shirt and body: at scale 1 the lower radius is 0.144 against at most 0.13
  // for the body. Garments ignore the slim factor, so one size covers both body widths.
  const float loose = 0.014f * s;
  if (d.torso) {
    b.Tube(at("hips") + vec3(0, -0.05f, 0) * s, at("spine_2") + vec3(0, 0.1f, 0) * s, 0.13f * s * w + loose,
           0.14f * s * w + loose, 12, 6, false, 0.72f);
    for (const char* side : {"left", "right"}) {
      std::string p = side;
      if (!d.longSleeves && !d.shortSleeves) continue;
      // The sleeve starts halfway between shoulder and upper arm, so its open end is hidden inside
      // the torso tube.
      vec3 a = at(p + "UpperArm") - (at(p + "UpperArm") - at(p + "Shoulder")) * 0.5f;
      // Long sleeves reach the hand; short ones stop 45% of the way down the upper arm.
      vec3 e = d.longSleeves ? at(p + "Hand") : at(p + "UpperArm") + (at(p + "LowerArm") - at(p + "UpperArm")) * 0.45f;
      b.Tube(a, e, 0.055f * s * w, (d.longSleeves ? 0.04f : 0.05f) * s * w, 8, d.longSleeves ? 8 : 3, false);
    }
  }
  if (d.hasLegs) {
    if (d.legs == Cut::Skirt) {
      // The hem widens with length: at scale 1 its radius is 0.29 for a 0.3 skirt and 0.35 for a
      // 0.5 skirt.
      b.Tube(at("hips") + vec3(0, 0.03f, 0) * s, at("hips") + vec3(0, -d.skirtLength - 0.03f, 0) * s,
             0.155f * s * w, (0.2f + d.skirtLength * 0.3f) * s, 14, 6, false, 0.8f);
    } else {
      b.Ellipsoid(at("hips") + vec3(0, -0.03f, 0) * s, vec3(0.15f * w + 0.012f, 0.105f, 0.11f) * s, 12, 6);
      for (const char* side : {"left", "right"}) {
        std::string p = side;
        bool shorts = d.legs == Cut::Shorts;
        vec3 knee = at(p + "LowerLeg");
        // Shorts end 55% of the way down the thigh, trousers slightly above the foot joint.
        vec3 end = shorts ? at(p + "UpperLeg") + (knee - at(p + "UpperLeg")) * 0.55f : at(p + "Foot") + vec3(0, 0.04f, 0) * s;
        b.Tube(at(p + "UpperLeg"), shorts ? end : knee, 0.085f * s * w, 0.062f * s * w, 10, 4, false);
        // Trousers need a second tube so that the leg follows the bend at the knee. It starts with
        // the 0.062 radius the first one ends with, which leaves no step.
        if (!shorts) b.Tube(knee, end, 0.062f * s * w, 0.045f * s * w, 10, 4, false);
      }
    }
  }
  if (type == "socks") {
    for (const char* side : {"left", "right"}) {
      std::string p = side;
      // The fraction is measured down from the knee, so even numbers (0.3) are the longer socks
      // and odd numbers (0.6) the shorter.
      vec3 top = at(p + "LowerLeg") + (at(p + "Foot") - at(p + "LowerLeg")) * (number % 2 == 0 ? 0.3f : 0.6f);
      b.Tube(top, at(p + "Foot"), 0.05f * s * w + 0.006f * s, 0.04f * s * w, 10, 3, false);
      // Same centre as the body's foot box but slightly bigger on each axis, so the foot stays
      // covered. Shoes are wider again: 0.08, 0.088, then 0.1.
      b.Box(at(p + "Foot") + vec3(0, -0.035f, 0.04f) * s, vec3(0.088f, 0.056f, 0.208f) * s);
    }
  }
  if (type == "shoes") {
    for (const char* side : {"left", "right"}) {
      std::string p = side;
      b.Box(at(p + "Foot") + vec3(0, -0.03f, 0.045f) * s, vec3(0.1f, 0.07f, 0.24f) * s);
      b.Box(at(p + "Foot") + vec3(0, -0.07f, 0.045f) * s, vec3(0.105f, 0.02f, 0.25f) * s);  // sole
      if (number % 2 == 0) b.Tube(at(p + "Foot") + vec3(0, -0.02f, 0) * s, at(p + "Foot") + vec3(0, 0.08f, 0) * s,
                                  0.055f * s, 0.05f * s, 10, 2, false);  // boots
    }
  }
  int pick = Palette::Pick(number, variation);
  // Consecutive variations get different patterns: number 1 gives pattern 2 for variation 1 and
  // pattern 3 for variation 2.
  auto pattern = TextureKit::Pattern((number + variation) % 4);
  std::string texName = type + "_" + gender + CatalogueNaming::Number(number) + "_" + CatalogueNaming::Variation(variation);
  auto cloth = TextureKit::Cloth(texName, Palette::Cloth(pick), Palette::Accent(pick), pattern);
  std::vector<std::shared_ptr<engine::Material>> materials{MaterialKit::Costume(type, cloth)};
  if (d.tie) {
    // Materials go with submeshes by order, so the tie's shapes must come after this call and its
    // material must be pushed second.
    b.NextSubMesh();
    BoneList tie;
    tie.Add(m, "tie_1", "tie_2");
    tie.Add(m, "tie_2");
    // Taken before the tie names are appended. The tie list numbers its slots from 0, while the
    // renderer uses the joined name list, so with 19 names already present slots 0 and 1 become 19
    // and 20.
    size_t base = bones.names.size();
    for (auto& seg : tie.segments) seg.bone += int(base);
    for (auto& n : tie.names) bones.names.push_back(n);
    // Replaces the body segments, so the tie tube is bound to the tie bones alone and not to the
    // nearby spine.
    b.SetBones(tie.segments);
    // Runs past "tie_2" by 0.6 of the bone spacing, which gives the last bone some cloth to move.
    b.Tube(at("tie_root"), at("tie_2") + (at("tie_2") - at("tie_1")) * 0.6f, 0.012f * s, 0.025f * s, 6, 4, true, 0.3f);
    materials.push_back(MaterialKit::Costume("tie", TextureKit::Cloth("tie_" + texName, Palette::Accent(pick + 1),
                                                                      Palette::Cloth(pick + 2), TextureKit::Pattern::Stripes)));
  }
  m.AddSkinned("mesh_" + type, b, type, bones.names, materials);
}

void ClothesContent::Add(CatalogueContent& content) {
  for (const auto& part : CatalogueNaming::Parts("body"))
    for (int v : part.variations) {
      // Parts with gender 'c' are built on the female skeleton too, here and below.
      PartModel m(part.rootName(v), HumanoidSkeleton(part.gender == 'm' ? HumanoidSkeleton::Gender::Male
                                                                         : HumanoidSkeleton::Gender::Female));
      AddBody(m, part.number, v);
      PartsAssemblyContent::Part(m, "body", part, v);
      content.AddTemplate(part.bundle(), part.asset(v), m.root());
    }
  for (const char* type : {"tops", "bottoms", "setup", "socks", "shoes"})
    for (const auto& part : CatalogueNaming::Parts(type))
      for (int v : part.variations) {
        HumanoidSkeleton sk(part.gender == 'm' ? HumanoidSkeleton::Gender::Male : HumanoidSkeleton::Gender::Female);
        AddBones(sk, type, part.gender, part.number);
        PartModel m(part.rootName(v), sk);
        AddGarment(m, type, part.gender, part.number, v);
        PartsAssemblyContent::Part(m, type, part, v);
        // The last argument is true for the first variation only, so the callee can tell it from
        // the others of the same part.
        MotionContent::Garment(content, m, type, part, v == part.variations.front());
        // The template is turned into bytes here, so whatever is added to the model afterwards
        // would be lost.
        content.AddTemplate(part.bundle(), part.asset(v), m.root());
      }
}

}  // namespace avs
