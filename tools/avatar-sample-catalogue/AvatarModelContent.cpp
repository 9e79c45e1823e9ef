#include "tools/avatar-sample-catalogue/AvatarModelContent.h"

#include "avatar/Avatar.h"
#include "engine/core/GameObject.h"
#include "engine/json/JsonRecord.h"
#include "tools/avatar-sample-catalogue/ClothesContent.h"
#include "tools/avatar-sample-catalogue/CommonAssetContent.h"
#include "tools/avatar-sample-catalogue/FacePartsContent.h"
#include "tools/avatar-sample-catalogue/HairContent.h"
#include "tools/avatar-sample-catalogue/MotionContent.h"
#include "tools/avatar-sample-catalogue/PartModel.h"
#include "tools/avatar-sample-catalogue/PartsAssemblyContent.h"
#include "view/AvatarViewCoordinator.h"
#include "view/ViewCameraVariant.h"

namespace avs {

namespace {

using glm::vec3;

// Renderers the parts are copied onto; those without a default look start empty.
const char* kEmptySlots[] = {"mesh_tops", "mesh_bottoms", "mesh_socks", "mesh_facepaint"};

struct Point {
  const char* name;  // the attach point's name in descriptions
  const char* bone;
  vec3 offset;
};
const Point kPoints[] = {{"eyefront", "head", {0, 0.07f, 0.1f}},
                         {"headtop", "head", {0, 0.2f, 0}},
                         {"neckorigin", "neck", {0, 0.02f, 0}},
                         {"spineback", "spine_2", {0, 0.05f, -0.11f}},
                         {"pet", "root", {0.45f, 0, 0.2f}}};

// The view presets per body scale: every view's camera (and the dolly's lowest height) scaled with
// the body about its feet (the avatar stands at the origin; its humanoid motion keeps the feet on
// the ground whatever the scale), so that a tiny and a tall avatar fill the picture as one of scale
// 1 does under the model's own preset.
nlohmann::json ViewVariant(const ViewCameraPresetRuntime& base, char gender) {
  nlohmann::json variants = nlohmann::json::array();
  for (const auto& [name, scale] : CommonAssetContent::BodyScales(gender)) {
    ViewCameraVariant::Preset preset;
    preset.statuses = base.statuses;
    for (auto& status : preset.statuses) {
      status.position *= scale;
      status.size *= scale;
    }
    preset.scaler = base.scaler;
    preset.scaler.minHeight *= scale;
    variants.push_back(
        {{"presetName", name}, {"preset", engine::json::Write(ViewCameraVariant::Preset::StaticType(), &preset)}});
  }
  return {{"type", "ViewCameraVariant"}, {"fields", {{"variants", variants}}}};
}

}  // namespace

HumanoidSkeleton AvatarModelContent::Skeleton(char gender) {
  HumanoidSkeleton sk(gender == 'm' ? HumanoidSkeleton::Gender::Male : HumanoidSkeleton::Gender::Female);
  const float s = sk.World("hips").y / 0.88f;
  // The default hair and set bring their bones with them.
  HairContent::AddBones(sk, gender, 1);
  ClothesContent::AddBones(sk, "setup", gender, 1);
  if (!sk.Has("topshem_root")) sk.Add("topshem_root", "hips", vec3(0, 0.05f, 0) * s);
  if (!sk.Has("skirt_root")) sk.Add("skirt_root", "hips", vec3(0));
  if (!sk.Has("tie_root")) sk.Add("tie_root", "spine_2", vec3(0, 0.08f, 0.11f) * s);
  sk.Add("wing_root", "spine_2", vec3(0, 0.05f, -0.1f) * s);
  sk.Add("gene1", "hips", vec3(0));
  sk.Add("gene2", "spine_2", vec3(0));
  sk.Add("gene3", "spine", vec3(0));
  return sk;
}

void AvatarModelContent::Build(PartModel& m, char gender) {
  ClothesContent::AddBody(m, 1, 1);
  FacePartsContent::AddHead(m, 1, 1);
  FacePartsContent::AddEyes(m, 1, 1);
  FacePartsContent::AddMouth(m, 1);
  FacePartsContent::AddNose(m, 1, 1);
  FacePartsContent::AddBrows(m, 1, 1);
  HairContent::AddHair(m, gender, 1);
  ClothesContent::AddGarment(m, "setup", gender, 1, 1);
  ClothesContent::AddGarment(m, "shoes", gender, 1, 1);
  for (const char* slot : kEmptySlots) {
    auto& r = m.scene().CreateGameObject(slot, &m.root().transform()).AddComponent<engine::SkinnedMeshRenderer>();
    r.rootBone = engine::Ref<engine::Transform>(&m.bone("hips"));
  }
  const float s = m.skeleton().World("hips").y / 0.88f;
  for (const Point& p : kPoints) {
    auto& point = m.scene().CreateGameObject(std::string("accessory_") + p.name, &m.bone(p.bone));
    point.transform().setLocalPosition(p.offset * s);
    auto& anchor = m.scene().CreateGameObject("anchor_0", &point.transform());
    // The pet's anchor faces backwards, towards the avatar's side.
    if (std::string(p.name) == "pet") anchor.transform().setLocalEulerAngles({0, 180, 0});
  }
  m.scene().CreateGameObject("none_c_0001_01", &m.root().transform());
  m.root().AddComponent<Avatar>().isPlimo = true;
  MotionContent::AvatarModel(m);
  AddViewPreset(m.root().AddComponent<AvatarViewCoordinator>());
}

// The camera views of the sample avatars (who stand at the origin facing -z, about 1.5 m tall).
// The default view is the scene's own full-figure framing, so a dolly of 1 keeps the picture.
void AvatarModelContent::AddViewPreset(AvatarViewCoordinator& view) {
  using View = CameraView;
  struct Entry {
    View view;
    glm::vec3 position, angles;
    float fov;
  };
  const Entry entries[] = {{View::Default, {0, 1.1f, -2.6f}, {4, 0, 0}, 60},
                           {View::Wipe, {0, 1.3f, -1.5f}, {2, 0, 0}, 30},
                           {View::Round, {0, 1.4f, -0.9f}, {0, 0, 0}, 25},
                           {View::Singaro, {0, 1.0f, -4.2f}, {3, 0, 0}, 50},
                           {View::Pose, {0.9f, 1.1f, -2.2f}, {4, -22, 0}, 45}};
  view.usePreset = true;
  for (const Entry& e : entries) {
    ViewCameraPresetRuntime::Status s;
    s.view = e.view;
    s.position = e.position;
    s.angles = e.angles;
    s.fov = e.fov;
    view.preset.statuses.push_back(s);
  }
  view.preset.scaler.minHeight = 0.8f;
  view.preset.scaler.useAutoRate = false;
}

void AvatarModelContent::Add(CatalogueContent& content) {
  for (char gender : {'f', 'm'}) {
    std::string bundle = std::string("avatar_") + gender + "_model";
    PartModel m("Avatar", Skeleton(gender));
    Build(m, gender);
    auto& view = *m.root().GetComponent<AvatarViewCoordinator>();
    view.variant = std::make_shared<ViewCameraVariant>();
    view.variant->name = "viewcameravariant.json";
    content.AddData(bundle, view.variant->name, ViewVariant(view.preset, gender));
    PartsAssemblyContent::AvatarModel(content, bundle, m, gender);
    content.AddTemplate(bundle, "Avatar.prefab", m.root());
    content.AddData(bundle, "humanoid.json", {{"type", "HumanoidBoneMap"}, {"fields", {{"bones", m.skeleton().HumanoidMap()}}}});
    content.Depends(bundle, "common");
  }
}

}  // namespace avs
