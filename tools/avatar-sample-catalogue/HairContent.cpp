/*
 * Generates the hair models: a cap, strands that hang along chains of bones, and bangs, all in one
 * skinned mesh. One table of chains per gender and style drives both the bones and the strands,
 * which keeps them in step. The bones must be added to the skeleton before the model is built from
 * it, because the mesh step looks them up by name.
 */
#include "tools/avatar-sample-catalogue/HairContent.h"

#include "tools/avatar-sample-catalogue/CatalogueNaming.h"
#include "tools/avatar-sample-catalogue/MaterialKit.h"
#include "tools/avatar-sample-catalogue/Palette.h"
#include "tools/avatar-sample-catalogue/PartsAssemblyContent.h"
#include "tools/avatar-sample-catalogue/TextureKit.h"

namespace avs {

namespace {

using glm::vec3;

// Offsets and radius are for body size 1 and are scaled on use; first is measured from the hair
// root, and step leads from one bone to the next.
struct Chain {
  const char* name;
  vec3 first, step;
  int count;
  float radius;
};

// The strands of each style, hanging from the hair root.
std::vector<Chain> ChainsOf(char gender, int number) {
  if (gender == 'f' && number == 1) return {{"hair_back", {0, -0.03f, -0.1f}, {0, -0.07f, -0.015f}, 4, 0.028f}};
  if (gender == 'f')
    return {{"hair_left", {-0.085f, -0.04f, -0.03f}, {-0.012f, -0.07f, 0}, 3, 0.022f},
            {"hair_right", {0.085f, -0.04f, -0.03f}, {0.012f, -0.07f, 0}, 3, 0.022f}};
  if (gender == 'm' && number == 1) return {{"hair_back", {0, -0.05f, -0.09f}, {0, -0.04f, -0.005f}, 2, 0.03f}};
  if (gender == 'm') return {{"hair_front", {0, -0.01f, 0.09f}, {0, -0.03f, 0.01f}, 2, 0.02f}};
  // Reached by any gender letter other than 'f' and 'm'. In each group a number other than 1 gets
  // the second style.
  if (number == 1)
    return {{"hair_side_l", {-0.08f, -0.05f, 0}, {-0.005f, -0.05f, 0}, 2, 0.03f},
            {"hair_side_r", {0.08f, -0.05f, 0}, {0.005f, -0.05f, 0}, 2, 0.03f}};
  return {{"hair_back", {0, -0.04f, -0.095f}, {0, -0.08f, -0.01f}, 3, 0.045f}};
}

}  // namespace

// Call with the same gender and number as AddHair, which expects the bones of these chains. The
// root is added just once, so a skeleton that already has one is accepted.
void HairContent::AddBones(HumanoidSkeleton& skeleton, char gender, int number) {
  float s = skeleton.World("hips").y / 0.88f;
  if (!skeleton.Has("hair_root")) skeleton.Add("hair_root", "head", vec3(0, 0.1f, 0) * s);
  for (const Chain& c : ChainsOf(gender, number)) skeleton.AddChain(c.name, "hair_root", c.first * s, c.step * s, c.count);
  // The ornament points share one parent, so that they travel onto the skeleton as one tree.
  skeleton.Add("hair_ornament", "hair_root", vec3(0));
  skeleton.Add("ornament_0", "hair_ornament", vec3(-0.06f, 0.07f, 0.02f) * s);
  skeleton.Add("ornament_1", "hair_ornament", vec3(0.06f, 0.07f, 0.02f) * s);
}

void HairContent::AddHair(PartModel& m, char gender, int number) {
  const HumanoidSkeleton& sk = m.skeleton();
  const float s = sk.World("hips").y / 0.88f;
  const vec3 head = sk.World("head");
  const vec3 center = head + vec3(0, 0.1f, -0.005f) * s;
  const vec3 radii = vec3(0.094f, 0.12f, 0.105f) * s * (gender == 'm' ? 0.97f : 1.0f);
  std::vector<std::string> bones{"head"};
  MeshBuilder b;
  b.SetBones({m.Segment(0, "head")});
  // The cap stops above the brows at the front and reaches lower at the back and sides.
  b.Ellipsoid(center, radii, 16, 8, 88.0f);
  // A second shell, 1% larger so that it does not coincide with the cap. It covers the 210 degrees
  // from 75 to 285 and leaves the face open.
  b.Ellipsoid(center + vec3(0, 0, -0.004f) * s, radii * 1.01f, 12, 8, gender == 'm' ? 115.0f : 125.0f, 75, 285);
  // Strands along their chains.
  for (const Chain& c : ChainsOf(gender, number)) {
    std::vector<MeshBuilder::Segment> segments{m.Segment(0, "head")};
    for (int i = 1; i <= c.count; ++i) {
      std::string bone = std::string(c.name) + "_" + std::to_string(i);
      std::string next = i < c.count ? std::string(c.name) + "_" + std::to_string(i + 1) : std::string();
      // The list grows across chains, so its last index is the slot of the new bone: with two
      // chains of 3, the first takes slots 1 to 3 and the second 4 to 6, after the head at 0.
      bones.push_back(bone);
      segments.push_back(m.Segment(int(bones.size() - 1), bone, next));
    }
    b.SetBones(segments);
    vec3 from = sk.World(std::string(c.name) + "_1"), to = sk.World(std::string(c.name) + "_" + std::to_string(c.count));
    // Runs the tube past the last bone by 0.4 / count of the strand's length, a tenth for 4 bones,
    // so the tip does not end at the joint.
    b.Tube(from, to + (to - from) * (0.4f / float(c.count)), c.radius * s, c.radius * s * 0.45f, 8, c.count * 2, true,
           gender == 'c' && number == 2 ? 0.35f : 1.0f);
  }
  // Bangs over the forehead, drawn with the transparent hair layer.
  b.NextSubMesh();
  b.SetBones({m.Segment(0, "head")});
  const int bangs = gender == 'm' ? 3 : 5;
  for (int i = 0; i < bangs; ++i) {
    // Centres the row on the face: 5 bangs at size 1 stand at -0.05, -0.025, 0, 0.025 and 0.05.
    float x = (float(i) - float(bangs - 1) * 0.5f) * 0.025f * s;
    vec3 top = center + vec3(x, radii.y * 0.45f, radii.z * 0.82f);
    vec3 tip = top + vec3(x * 0.2f, -(gender == 'm' ? 0.03f : 0.04f) * s, 0.012f * s);
    b.Tube(top, tip, 0.013f * s, 0.004f * s, 6, 2, true, 0.5f);
  }
  int pick = Palette::Pick(number, gender);
  auto strands = TextureKit::Hair(std::string("hair_") + gender + CatalogueNaming::Number(number), Palette::Hair(pick));
  // The materials follow the submesh order: cap and strands first, then the bangs begun by
  // NextSubMesh.
  m.AddSkinned("mesh_hair", b, "hair", bones,
               {MaterialKit::Hair("hair", strands), MaterialKit::HairBlow("hair_front", strands)});
}

void HairContent::Add(CatalogueContent& content) {
  for (const auto& part : CatalogueNaming::Parts("hair")) {
    HumanoidSkeleton sk(part.gender == 'm' ? HumanoidSkeleton::Gender::Male : HumanoidSkeleton::Gender::Female);
    AddBones(sk, part.gender, part.number);
    PartModel m(part.rootName(0), sk);
    AddHair(m, part.gender, part.number);
    PartsAssemblyContent::Part(m, "hair", part, 0);
    content.AddTemplate(part.bundle(), part.asset(0), m.root());
  }
}

}  // namespace avs
