#include "tools/avatar-sample-catalogue/CommonAssetContent.h"

#include <cstdio>
#include <cstring>

#include "assets/AvatarCommonAsset.h"
#include "engine/content/DataAsset.h"
#include "engine/content/Prefab.h"
#include "motion/MotionTriggerProxy.h"
#include "tools/avatar-sample-catalogue/MotionContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/ShaderRegistry.h"
#include "tools/avatar-sample-catalogue/HumanoidSkeleton.h"

namespace avs {

namespace {

using Json = nlohmann::json;

std::shared_ptr<engine::DataAsset> Named(const std::string& name) {
  auto d = std::make_shared<engine::DataAsset>();
  d->name = name;
  return d;
}

Json Vec(float x, float y, float z) { return {{"x", x}, {"y", y}, {"z", z}}; }

struct Neck {
  const char* postfix;
  float length;
};
const Neck kNecks[] = {{"", 1.0f}, {"_ShortNeck", 0.8f}, {"_LongNeck", 1.25f}};

// Body-scale presets: the whole body scaled at the hips, the neck lengthened or shortened.
Json BoneScales() {
  HumanoidSkeleton sk(HumanoidSkeleton::Gender::Female);
  const std::string hips = sk.PathOf("hips"), neck = sk.PathOf("neck"), head = sk.PathOf("head");
  Json settings = Json::array();
  for (char g : {'f', 'm'})
    for (const auto& [name, scale] : CommonAssetContent::BodyScales(g)) {
      float length = 1;
      for (const Neck& n : kNecks)
        if (*n.postfix && name.size() > std::strlen(n.postfix) && name.ends_with(n.postfix)) length = n.length;
      Json bones = Json::array({{{"shortName", "hips"}, {"boneName", hips}, {"boneScale", Vec(scale, scale, scale)}}});
      if (length != 1.0f)
        bones.push_back({{"shortName", "neck"}, {"boneName", neck}, {"boneScale", Vec(1, length, 1)}});
      // The head keeps its size however the neck is stretched.
      if (length != 1.0f)
        bones.push_back({{"shortName", "head"}, {"boneName", head}, {"boneScale", Vec(1, 1.0f / length, 1)}});
      settings.push_back({{"presetNames", Json::array({name})}, {"boneSettings", bones}});
    }
  return {{"type", "BoneScaleVariant"},
          {"fields", {{"boneScaleSettings", settings}, {"preNormalizeBoneNames", Json::array({hips, neck, head})}}}};
}

Json ColorBook(const char* primary, std::initializer_list<const char*> codes, const char* second = nullptr) {
  Json proxies = Json::array();
  for (const char* code : codes) {
    Json units = Json::array({{{"name", primary}, {"code", code}}});
    if (second) units.push_back({{"name", second}, {"code", "#FFFFFF"}});
    proxies.push_back({{"units", units}});
  }
  return {{"type", "ColorProxyBook"}, {"fields", {{"primaryPropertyName", primary}, {"proxies", proxies}}}};
}

// Noise sources for one sway: per source the frequency (1/s) and the swing per axis (the noise
// runs about -0.5 .. 0.5, so a scale of 10 swings about 5 either way).
Json Sway(std::initializer_list<std::pair<glm::vec3, glm::vec3>> sources) {
  Json perlins = Json::array();
  for (const auto& [freq, scale] : sources)
    perlins.push_back({{"freq", Vec(freq.x, freq.y, freq.z)}, {"scale", Vec(scale.x, scale.y, scale.z)}, {"seed", Vec(0, 0, 0)}});
  return {{"perlins", perlins}, {"scale", 1}};
}

// The face tracker: the defaults of a new record, with the head anchor unturned (the sample
// skeleton's bones carry no rotation) and a sway for each mimic mode. Singaro (karaoke) sways wider
// and faster.
Json FaceTracker() {
  using glm::vec3;
  const Json still = Sway({});
  Json mimics = Json::array();
  mimics.push_back({{"mode", 0}, {"weight", 0.85f}, {"position", still}, {"angles", still}});
  mimics.push_back({{"mode", 1},
                    {"weight", 0.85f},
                    {"position", Sway({{vec3(0.23f, 0.17f, 0.19f), vec3(0.04f, 0.015f, 0.03f)}})},
                    {"angles", Sway({{vec3(0.31f, 0.27f, 0.21f), vec3(14, 22, 10)},
                                     {vec3(0.9f, 0.7f, 0.8f), vec3(3, 4, 2)}})}});
  mimics.push_back({{"mode", 2},
                    {"weight", 0.85f},
                    {"position", Sway({{vec3(0.6f, 0.5f, 0.4f), vec3(0.06f, 0.03f, 0.04f)}})},
                    {"angles", Sway({{vec3(0.8f, 0.6f, 0.7f), vec3(24, 30, 26)}})}});
  return {{"type", "FaceTrackerStatus"},
          {"fields",
           {{"headAnchorAngles", Vec(0, 0, 0)},
            {"weightMaxTime", 7},
            {"spineToSolver", 1.25f},
            {"defaultMimicMode", 0},
            {"mimics", mimics}}}};
}

// The lighting set-ups of the scene's one light ("Directional Light"): the normal stage (as the
// scene sets the light up) and the karaoke stage.
Json Lights() {
  auto light = [](Json angles, float intensity, Json color) {
    return Json{{"name", "Directional Light"}, {"angles", angles}, {"intensity", intensity}, {"color", color}};
  };
  const Json white{{"r", 1}, {"g", 1}, {"b", 1}, {"a", 1}};
  const Json stage{{"r", 1}, {"g", 0.72}, {"b", 0.86}, {"a", 1}};
  return {{"type", "LightPreset"},
          {"fields",
           {{"books",
             Json::array({{{"mode", 0}, {"envs", Json::array({{{"no", 0}, {"lights", Json::array({light(Vec(30, 20, 0), 1, white)})}}})}},
                          {{"mode", 1},
                           {"envs", Json::array({{{"no", 0}, {"lights", Json::array({light(Vec(50, -30, 0), 1.2f, stage)})}}})}}})}}}};
}

// The photo booth: a pair and a trio side by side, turned a little towards each other and facing
// the camera (avatars face -z when turned 180 degrees). Each place strikes one of the numbered poses
// (its clip swapped in for the booth controller's placeholder) and looks into the camera.
Json PhotoBooth() {
  auto place = [](float x, float yaw, int pose) {
    char clip[32];
    std::snprintf(clip, sizeof clip, "pose_%03d.json", pose);
    return Json{{"point", 0},
                {"position", Vec(x, 0, 0)},
                {"angles", Vec(0, 180 + yaw, 0)},
                {"scale", Vec(1, 1, 1)},
                {"trigger", {{"key", MotionContent::kBoothPlaceholder}, {"clip", {{"data", clip}}}, {"gaze", true}}},
                {"face", {{"radius", 0.15}, {"weight", 1}}},
                {"body", {{"radius", 0.5}, {"weight", 0.5}}}};
  };
  auto preset = [](const char* name, Json places) {
    return Json{{"presetName", name},
                {"usePushedCount", false},
                {"camera", {{"position", Vec(0, 1.1f, -4)}, {"angles", Vec(4, 0, 0)}, {"fov", 35}, {"dutch", 0}}},
                {"avatars", places}};
  };
  return {
      {"type", "PhotoBoothVariant"},
      {"fields",
       {{"dynamics", {{"iter", 30}, {"time", 1.0 / 30}}},
        {"presets",
         Json::array({preset("PhotoBoothPreset_Pair_0001", Json::array({place(-0.45f, -10, 1), place(0.45f, 10, 3)})),
                      preset("PhotoBoothPreset_Trio_0001",
                             Json::array({place(-0.8f, -12, 1), place(0, 0, 2), place(0.8f, 12, 3)}))})}}}};
}

// The settings of VRM models kept in bundles: none ships, so every such model takes the default
// preset, the status defaults and the standard camera views.
Json VrmCatalog() {
  auto view = [](int v, float z, float size) {
    return Json{{"view", v}, {"position", Vec(0, 0, z)}, {"angles", Vec(0, 0, 0)}, {"isOrth", false}, {"size", size},
                {"fov", 15}};
  };
  const Json statuses =
      Json::array({view(0, -3.46f, 0.45f), view(1, -3.46f, 0.45f), view(2, -1.73f, 0.2f), view(3, -3.46f, 0.45f)});
  const Json preset{{"status", Json::object()},
                    {"view", {{"statuses", statuses}, {"scaler", {{"useAutoRate", true}}}}}};
  return {
      {"type", "VrmAssetCatalog"},
      {"fields",
       {{"defaultPreset", {{"bundleName", ""}, {"prefabName", ""}, {"preset", preset}}}, {"presets", Json::array()}}}};
}

}  // namespace

std::vector<CommonAssetContent::BodyScale> CommonAssetContent::BodyScales(char gender) {
  struct Size {
    const char* name;
    float scale;
  };
  const Size sizes[] = {{"Tiny", 0.85f}, {"Small", 0.93f}, {"Medium", 1.0f}, {"Tall", 1.07f}};
  std::vector<BodyScale> out;
  for (const Size& size : sizes)
    for (const Neck& n : kNecks)
      out.push_back(
          {std::string(1, gender) + "_" + size.name + n.postfix, size.scale * (gender == 'm' ? 1.0f : 0.97f)});
  return out;
}

void CommonAssetContent::Add(CatalogueContent& content) {
  const std::string bundle = "common";
  content.AddData(bundle, "bonescalevariant.json", BoneScales());
  content.AddData(bundle, "facetrackerstatus.json", FaceTracker());
  content.AddData(bundle, "lightpreset.json", Lights());
  content.AddData(bundle, "photoboothvariant.json", PhotoBooth());
  content.AddData(bundle, "vrmassetcatalog.json", VrmCatalog());
  content.AddData(bundle, "haircolorbook.json",
                  ColorBook("_HairBlendColor", {"#604b3c", "#1e1a1a", "#cca666", "#993f26", "#73738c", "#d98ca6", "#f2e6d9",
                                                "#3c5a96"}));
  content.AddData(bundle, "skincolorbook.json",
                  ColorBook("_SkinColor", {"#FCF4EF", "#F5D6BD", "#DEB38F", "#B38566", "#805C45"}, "_SkinBlendColor"));

  engine::Scene scene(false);
  engine::GameObject& root = scene.CreateGameObject("AvatarCommonAsset");
  auto& common = root.AddComponent<AvatarCommonAsset>();
  common.assetBundleSettings = FrameworkSettings{1, 0, 0};
  common.boneScales = Named("bonescalevariant.json");
  common.faceTrackerStatus = Named("facetrackerstatus.json");
  common.lights = Named("lightpreset.json");
  common.vrmAssetCatalog = Named("vrmassetcatalog.json");
  common.hairColorBook = Named("haircolorbook.json");
  common.skinColorBook = Named("skincolorbook.json");
  common.motionTriggerProxy = Named("motiontriggerproxy.json");
  common.animatorController = std::make_shared<engine::AnimatorController>();
  common.animatorController->name = MotionContent::InitialController();
  for (auto [field, name] : {std::pair{&common.smartphone, "smartphone.prefab"}, std::pair{&common.microphone, "microphone.prefab"}}) {
    *field = std::make_shared<engine::Prefab>();
    (*field)->name = name;
  }
  // The play and persona assets load once the common asset is there.
  common.lazy = {{"motion_play", "avatarplayvariant.json", AvatarLazyAsset::ComponentType::AvatarPlayVariant,
                  AvatarLazyAsset::LoadType::OnCommonLoad},
                 {"motion_persona", "avatarpersonavariant.json", AvatarLazyAsset::ComponentType::AvatarPersonaVariant,
                  AvatarLazyAsset::LoadType::OnCommonLoad},
                 {"common", "gifteffects.prefab", AvatarLazyAsset::ComponentType::GiftEffectManager,
                  AvatarLazyAsset::LoadType::OnCommonLoad},
                 {"common", "singaro.prefab", AvatarLazyAsset::ComponentType::SingaroAsset,
                  AvatarLazyAsset::LoadType::OnCommonLoad},
                 {"common", "photoboothvariant.json", AvatarLazyAsset::ComponentType::PhotoBoothVariant,
                  AvatarLazyAsset::LoadType::OnCommonLoad}};
  common.physics.bounciness = 0.3f;  // heads are a little springy
  for (const char* name : {"Avatar/Skin", "Avatar/Hair", "Avatar/HairBlow Transparent", "Avatar/Costume", "Avatar/Eye",
                           "Avatar/lens Transparent", "VRM/MToon", "VRM/UnlitTransparent"})
    if (auto shader = engine::ShaderRegistry::Find(name)) common.shaders.push_back(shader);
  common.defaultShader.plimo = engine::ShaderRegistry::Find("Avatar/Costume");
  common.defaultShader.vrm = engine::ShaderRegistry::Find("VRM/MToon");
  content.AddTemplate(bundle, "AvatarCommonAsset.prefab", root);
}

}  // namespace avs
