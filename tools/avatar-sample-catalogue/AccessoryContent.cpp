/*
 * Builds the sample accessories out of simple shapes and stores each one in the catalogue as a
 * template. Add walks the kinds, their parts and variations: the part number chooses the shape or
 * pattern, and number and variation together give the colour pick. Unskinned kinds fill a
 * PartModel that Add makes and registers; a scarf needs bones, so Scarf makes, fills and registers
 * its own. Parts of the kind "none" come last, as bare objects without a mesh.
 */
#include "tools/avatar-sample-catalogue/AccessoryContent.h"

#include "tools/avatar-sample-catalogue/CatalogueNaming.h"
#include "tools/avatar-sample-catalogue/MaterialKit.h"
#include "tools/avatar-sample-catalogue/Palette.h"
#include "tools/avatar-sample-catalogue/PartModel.h"
#include "tools/avatar-sample-catalogue/PartsAssemblyContent.h"
#include "tools/avatar-sample-catalogue/TextureKit.h"

namespace avs {

namespace {

using glm::vec3;

std::shared_ptr<engine::Material> Costume(const std::string& name, int pick, TextureKit::Pattern pattern) {
  return MaterialKit::Costume(name, TextureKit::Cloth(name + "_tex", Palette::Cloth(pick), Palette::Accent(pick), pattern));
}

void Cap(PartModel& m, int number, int pick) {
  MeshBuilder b;
  b.Ellipsoid(vec3(0, -0.02f, 0), vec3(0.1f, number == 1 ? 0.075f : 0.11f, 0.105f), 16, 6, 90);
  b.Tube(vec3(0, -0.02f, 0.06f), vec3(0, -0.025f, 0.06f), 0.1f, 0.1f, 16, 1, true, 0.6f);  // brim
  m.AddStatic("mesh_cap", b, "cap", {Costume("cap", pick, TextureKit::Pattern::Plain)});
}

void Glasses(PartModel& m, int number, int pick) {
  MeshBuilder frame, lenses;
  for (float x : {-0.032f, 0.032f}) {
    float r = number == 1 ? 0.019f : 0.016f;
    frame.Tube(vec3(x, 0, -0.002f), vec3(x, 0, 0.002f), r, r, 12, 1, false);
    lenses.Quad(vec3(x, 0, 0), vec3(r * 0.95f, 0, 0), vec3(0, r * 0.95f, 0), true);
    // Scaling x keeps its sign, so one line serves both sides: for x = 0.032 the arm runs outwards
    // from 0.0496 to 0.0832 while z goes from 0 to -0.09.
    frame.Tube(vec3(x * 1.55f, 0, 0), vec3(x * 2.6f, 0.005f, -0.09f), 0.002f, 0.002f, 4, 2, true);  // arm
  }
  frame.Box(vec3(0, 0.004f, 0), vec3(0.026f, 0.004f, 0.004f));  // bridge
  m.AddStatic("mesh_glasses", frame, "glasses_frame", {Costume("frame", pick, TextureKit::Pattern::Plain)});
  engine::Color tint = Palette::Accent(pick);
  tint.a = 0.35f;
  m.AddStatic("mesh_lens", lenses, "glasses_lens", {MaterialKit::Lens("lens", tint)});
}

// The legs end at y = 0, so the pet stands on its root. Number 1 has tall narrow ears, the others
// lower and wider ones.
void Pet(PartModel& m, int number, int pick) {
  MeshBuilder b;
  b.Ellipsoid(vec3(0, 0.08f, 0), vec3(0.07f, 0.06f, 0.09f), 12, 8);
  b.Ellipsoid(vec3(0, 0.15f, 0.08f), vec3(0.05f), 12, 8);
  for (float x : {-0.03f, 0.03f}) {
    b.Ellipsoid(vec3(x, number == 1 ? 0.2f : 0.19f, 0.07f), number == 1 ? vec3(0.012f, 0.03f, 0.01f) : vec3(0.025f, 0.02f, 0.01f), 6, 4);
    b.Tube(vec3(x, 0.05f, 0.03f), vec3(x, 0, 0.04f), 0.015f, 0.012f, 6, 2);
    b.Tube(vec3(x, 0.05f, -0.05f), vec3(x, 0, -0.05f), 0.015f, 0.012f, 6, 2);
  }
  b.Tube(vec3(0, 0.1f, -0.08f), vec3(0, 0.16f, -0.14f), 0.012f, 0.005f, 6, 3);  // tail
  m.AddStatic("mesh_pet", b, "pet", {Costume("pet", pick, TextureKit::Pattern::Dots)});
  MeshBuilder eyes;
  for (float x : {-0.018f, 0.018f}) eyes.Ellipsoid(vec3(x, 0.16f, 0.125f), vec3(0.008f), 6, 4);
  m.AddStatic("mesh_pet_eyes", eyes, "pet_eyes", {MaterialKit::Eye("pet_eye", TextureKit::Iris("pet_iris", Palette::Iris(pick)))});
}

void Wings(PartModel& m, int number, int pick) {
  MeshBuilder b;
  for (float x : {-1.0f, 1.0f}) {
    // The sign of x mirrors the wing. Normalising first makes the length 0.16 for number 1 and
    // 0.22 otherwise, whatever the slant.
    vec3 right = glm::normalize(vec3(x, 0.25f, -0.35f)) * (number == 1 ? 0.16f : 0.22f);
    b.Quad(right + vec3(0, 0.02f, 0), right, vec3(0, number == 1 ? 0.12f : 0.09f, 0), true);
  }
  // Asks for the cloth two picks on from the one other kinds use, and fixes the second colour to
  // white instead of the accent.
  auto feathers = MaterialKit::Costume("wings", TextureKit::Cloth("wings_tex", Palette::Cloth(pick + 2), {1, 1, 1, 1},
                                                                  TextureKit::Pattern::Stripes));
  m.AddStatic("mesh_wings", b, "wings", {feathers});
}

// A scarf is skinned: a ring around the neck and two tails on their own chains.
void Scarf(CatalogueContent& content, const CatalogueNaming::Part& part, int v) {
  HumanoidSkeleton sk(HumanoidSkeleton::Gender::Female);
  // The scarf's bones go in before PartModel is built from the skeleton, as the segments below
  // look them up by name.
  sk.Add("scarf_root", "neck", vec3(0, 0.02f, 0.0f));
  sk.AddChain("scarf_l", "scarf_root", vec3(-0.04f, -0.03f, 0.07f), vec3(-0.005f, -0.07f, 0.01f), 2);
  sk.AddChain("scarf_r", "scarf_root", vec3(0.04f, -0.03f, 0.07f), vec3(0.005f, -0.07f, 0.01f), 2);
  PartModel m(part.rootName(v), sk);
  MeshBuilder b;
  b.SetBones({m.Segment(0, "scarf_root")});
  // The same offset from the neck as scarf_root has, so the ring sits around its own bone; the two
  // must change together.
  vec3 neck = sk.World("neck") + vec3(0, 0.02f, 0);
  b.Tube(neck + vec3(0, -0.025f, 0), neck + vec3(0, 0.035f, 0), 0.062f, 0.055f, 14, 2, false, 0.9f);
  // Slots index the bone list given to AddSkinned: 0 is scarf_root, scarf_l takes 1 and 2, scarf_r
  // takes 3 and 4. Changing the order of the chains or of the list on its own would bind the tails
  // to the wrong bones.
  int slot = 1;
  for (const char* chain : {"scarf_l", "scarf_r"}) {
    std::string c = chain;
    b.SetBones({m.Segment(slot, c + "_1", c + "_2"), m.Segment(slot + 1, c + "_2")});
    slot += 2;
    // Runs 0.05 below the second bone, since the chain has no third bone to mark the tail's end.
    b.Tube(sk.World(c + "_1"), sk.World(c + "_2") + vec3(0, -0.05f, 0), 0.03f, 0.028f, 6, 4, true, 0.3f);
  }
  int pick = Palette::Pick(part.number, v);
  m.AddSkinned("mesh_scarf", b, "scarf", {"scarf_root", "scarf_l_1", "scarf_l_2", "scarf_r_1", "scarf_r_2"},
               {Costume("scarf", pick, part.number == 1 ? TextureKit::Pattern::Stripes : TextureKit::Pattern::Checks)});
  PartsAssemblyContent::Accessory(m.root(), "neck", part, v);
  content.AddTemplate(part.bundle(), part.asset(v), m.root());
}

}  // namespace

void AccessoryContent::Add(CatalogueContent& content) {
  for (const auto& kind : CatalogueNaming::AccessoryKinds())
    for (const auto& part : CatalogueNaming::Parts(kind))
      for (int v : part.variations) {
        int pick = Palette::Pick(part.number, v);
        if (kind == "neck") {
          Scarf(content, part, v);
        } else {
          // Unskinned accessories hold no skeleton: the root is the accessory, placed on its anchor.
          PartModel m(part.rootName(v));
          // A kind that matches none of these lines is still registered, but without a mesh, so a
          // new kind needs its own line.
          if (kind == "cap") Cap(m, part.number, pick);
          if (kind == "glasses") Glasses(m, part.number, pick);
          if (kind == "pet") Pet(m, part.number, pick);
          if (kind == "wings") Wings(m, part.number, pick);
          PartsAssemblyContent::Accessory(m.root(), kind, part, v);
          content.AddTemplate(part.bundle(), part.asset(v), m.root());
        }
        // The short name: "glasses_c_0001_01.prefab" for "accessory_glasses_c_0001_01.prefab".
        content.AddAlias(part.bundle(), part.asset(v).substr(std::string("accessory_").size()), part.asset(v));
      }
  // These get neither a mesh nor a short name, and need no colour pick.
  for (const auto& part : CatalogueNaming::Parts("none"))
    for (int v : part.variations) {
      engine::Scene scene(false);
      engine::GameObject& none = scene.CreateGameObject(part.rootName(v));
      PartsAssemblyContent::Accessory(none, "none", part, v);
      content.AddTemplate(part.bundle(), part.asset(v), none);
    }
}

}  // namespace avs
