/*
 * Exports an avatar as a GLB file with the VRM 0.x extension. Export first puts the bones in their
 * bind rotation, then has the mesh document made and describes the avatar on top of it: humanoid
 * bones, first person, blend-shape groups, spring bones and materials. These parts refer to each
 * other by number, so NodeIndexes must count the objects just as the document writer does.
 * MapMaterial translates each material from the extras the writer left, and only afterwards are
 * the extras cleared. The live pose returns when Export ends.
 */
#include "vrm/VrmExporter.h"

#include <map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "avatar/Avatar.h"
#include "engine/anim/Animator.h"
#include "engine/content/TemplateFormat.h"
#include "engine/content/TemplateWriter.h"
#include "engine/gltf/GlbWriter.h"
#include "engine/gltf/VrmFirstPerson.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/springbone/SpringBone.h"
#include "engine/springbone/SpringBoneCollider.h"
#include "parts/blendshapes/AvatarShapeShifter.h"

namespace avs {
namespace {

using engine::VrmExtension;
using Json = nlohmann::json;
using F = engine::TemplateFormat;

// The glTF node of every object: the writer numbers the tree in pre-order, children in order.
std::map<const engine::Transform*, int> NodeIndexes(const engine::GameObject& root) {
  std::map<const engine::Transform*, int> nodes;
  std::vector<const engine::Transform*> stack{&root.transform()};
  while (!stack.empty()) {
    const engine::Transform* t = stack.back();
    stack.pop_back();
    nodes.emplace(t, int(nodes.size()));
    const auto& children = t->children();
    // Pushed last to first so that the first child is popped next. A root with children A and B,
    // where A has a child C, gives root 0, A 1, C 2, B 3.
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(*c);
  }
  return nodes;
}

// VRM 0.x presets and the avatar's face keys that drive them, in the order the groups are written.
struct PresetKeys {
  const char* preset;
  const char* name;
  // Each key adds at most one bind, so "blink" with its two keys can close both eyes from one
  // value.
  std::vector<const char*> keys;
};
// "joy" and "fun" share one face key and so look the same; raising both together adds their
// weights.
const std::vector<PresetKeys>& PresetMap() {
  static const std::vector<PresetKeys> map{
      {"a", "A", {"Mouth.a"}},
      {"i", "I", {"Mouth.i"}},
      {"u", "U", {"Mouth.u"}},
      {"e", "E", {"Mouth.e"}},
      {"o", "O", {"Mouth.o"}},
      {"joy", "Joy", {"Eye.Happy"}},
      {"fun", "Fun", {"Eye.Happy"}},
      {"sorrow", "Sorrow", {"Eye.Sad"}},
      {"blink_l", "Blink_L", {"Eye.Left"}},
      {"blink_r", "Blink_R", {"Eye.Right"}},
      {"blink", "Blink", {"Eye.Left", "Eye.Right"}},
  };
  return map;
}
// The standard presets the map leaves unbound, written so that every preset exists: empty, or for the
// look presets the look-at's texture offsets.
constexpr std::pair<const char*, const char*> UnboundPresets[] = {{"neutral", "Neutral"},   {"angry", "Angry"},
                                                                  {"lookup", "LookUp"},     {"lookdown", "LookDown"},
                                                                  {"lookleft", "LookLeft"}, {"lookright", "LookRight"}};

// The fallback stands in when the colour table or the key is absent, or the entry is not an array
// of four.
glm::vec4 ColorOf(const Json& extras, const char* key, glm::vec4 fallback) {
  const Json* colors = extras.contains(F::Colors) ? &extras[F::Colors] : nullptr;
  if (!colors || !colors->contains(key) || !(*colors)[key].is_array() || (*colors)[key].size() != 4) return fallback;
  const Json& c = (*colors)[key];
  return {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
}

// Puts every bone of the avatar's skins at its bind rotation (the avatar models are bound in T-pose)
// for the length of one export, and puts the live pose back on every path. Positions and scales stay
// as they are: the body's proportions (bone scale presets) are part of the avatar.
class TPose {
 public:
  explicit TPose(const engine::GameObject& root) {
    // All targets are gathered before any bone turns, because a mesh's own rotation is read too
    // and could change if it hangs below a bone.
    std::map<const engine::Transform*, std::pair<engine::Transform*, glm::quat>> bind;
    for (const auto* r : root.GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
      if (!r->sharedMesh) continue;
      const glm::quat meshRotation = r->transform().rotation();
      const auto& poses = r->sharedMesh->bindPoses;
      // The inverse of a bind pose is the bone's placement in mesh space, so the mesh rotation in
      // front makes it a world rotation. A bone shared by several skins keeps the value of the
      // first one, as emplace does not overwrite.
      for (size_t i = 0; i < r->bones.size() && i < poses.size(); ++i)
        if (engine::Transform* b = r->bones[i].get())
          bind.emplace(b, std::pair{b, meshRotation * RotationOf(glm::inverse(poses[i]))});
    }
    // Parents first, so that each world rotation is set under its parent's posed one.
    std::vector<const engine::Transform*> stack{&root.transform()};
    while (!stack.empty()) {
      const engine::Transform* t = stack.back();
      stack.pop_back();
      if (auto it = bind.find(t); it != bind.end()) {
        auto [bone, rotation] = it->second;
        // The local rotation is saved, not the world one, so restoring it does not depend on what
        // the parents are doing at that moment.
        saved_.push_back({bone, bone->localRotation()});
        bone->setRotation(rotation);
      }
      const auto& children = t->children();
      for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(*c);
    }
  }
  ~TPose() {
    // A bone destroyed in the meantime yields null and is skipped.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      if (engine::Transform* t = it->transform.get()) t->setLocalRotation(it->rotation);
  }
  // A copy would restore the same bones a second time, possibly over a newer pose.
  TPose(const TPose&) = delete;
  TPose& operator=(const TPose&) = delete;

 private:
  static glm::quat RotationOf(const glm::mat4& m) {
    glm::mat3 r(m);
    // Scale has to go before the quaternion is taken: a column (0, 2, 0) becomes (0, 1, 0). A zero
    // column is left alone to avoid dividing by zero.
    for (int c = 0; c < 3; ++c)
      if (float l = glm::length(r[c]); l > 0) r[c] /= l;
    return glm::normalize(glm::quat_cast(r));
  }
  struct Saved {
    engine::Ref<engine::Transform> transform;
    glm::quat rotation;
  };
  std::vector<Saved> saved_;
};

}  // namespace

VrmExtension::MaterialProperties VrmExporter::MapMaterial(const std::string& name, const std::string& shader,
                                                          int renderQueue, const Json& extras,
                                                          const std::vector<std::string>& textureNames) {
  VrmExtension::MaterialProperties m;
  m.name = name;
  m.renderQueue = renderQueue;
  // Gives the position of the first texture with the name stored under `key`, or -1 when the key
  // is absent, not a string or names no known texture.
  auto texture = [&](const char* key) {
    if (!extras.contains(F::Textures) || !extras[F::Textures].contains(key) || !extras[F::Textures][key].is_string())
      return -1;
    const std::string t = extras[F::Textures][key].get<std::string>();
    for (size_t i = 0; i < textureNames.size(); ++i)
      if (textureNames[i] == t) return int(i);
    return -1;
  };
  const glm::vec4 white(1);
  glm::vec4 color = ColorOf(extras, "_Color", white);
  auto unlitTransparent = [&] {
    m.shader = "VRM/UnlitTransparent";
    // Lifts the queue into the transparent range but keeps a higher one: 2450 becomes 3000, 3100
    // stays.
    m.renderQueue = std::max(3000, renderQueue);
    m.tagMap["RenderType"] = "Transparent";
  };
  // Sets the defaults shared by the toon materials, so it must run before a branch puts in its own
  // values, as hair does with `_ShadeColor`.
  auto toon = [&] {
    m.shader = "VRM/MToon";
    m.floatProperties["_OutlineWidthMode"] = 1;
    m.floatProperties["_OutlineWidth"] = 0.1;
    m.floatProperties["_OutlineColorMode"] = 0;
    m.vectorProperties["_OutlineColor"] = {0.2f, 0.2f, 0.2f, 1};
    m.keywordMap["MTOON_OUTLINE_WIDTH_WORLD"] = true;
    m.keywordMap["MTOON_OUTLINE_COLOR_FIXED"] = true;
    m.vectorProperties["_ShadeColor"] = ColorOf(extras, "_ShadeColor", {0.97f, 0.81f, 0.86f, 1});
    m.tagMap["RenderType"] = "Opaque";
  };
  // Export recognises this shader name and marks the glTF material as unlit.
  auto plainUnlit = [&] { m.shader = "VRM_USE_GLTFSHADER"; };
  bool mainTexture = true;
  auto contains = [&](const char* word) { return shader.find(word) != std::string::npos; };
  if (contains("lens")) unlitTransparent();
  // From here the first word found decides, and case counts: a shader named with both
  // "Transparent" and "Hair" becomes unlit transparent, not toon.
  if (contains("Transparent")) {
    unlitTransparent();
  } else if (contains("Unlit")) {
    plainUnlit();
  } else if (contains("Blow")) {
    unlitTransparent();
    color = ColorOf(extras, "_HairBlendColor", color);
  } else if (contains("Hair")) {
    toon();
    // Without a hair colour the plain `_Color` read above is kept.
    color = ColorOf(extras, "_HairBlendColor", color);
    // Hair is exported without its main texture, so its look comes from the colours alone.
    mainTexture = false;
    m.vectorProperties["_ShadeColor"] = {0.95f, 0.88f, 0.61f, 1};
    m.floatProperties["_ShadeShift"] = -0.75;
    m.floatProperties["_ShadeToony"] = 0;
  } else if (contains("Skin")) {
    toon();
    // Multiplied per channel, so 0.5 and 0.8 give 0.4. `_Color` plays no part for skin, and a
    // missing factor counts as white.
    color = ColorOf(extras, "_SkinBlendColor", white) * ColorOf(extras, "_SkinColor", white);
    m.floatProperties["_ShadeShift"] = -1;
    m.floatProperties["_ShadeToony"] = 1;
  } else if (contains("Costume")) {
    toon();
    m.floatProperties["_ShadeShift"] = -1;
    m.floatProperties["_ShadeToony"] = 1;
  } else {
    plainUnlit();
  }
  m.vectorProperties["_Color"] = color;
  if (int t = texture("_MainTex"); mainTexture && t >= 0) {
    m.textureProperties["_MainTex"] = t;
    m.vectorProperties["_MainTex"] = {0, 0, 1, 1};
    // The shaded side gets the same texture, so that it keeps the pattern and differs only by
    // `_ShadeColor`.
    if (m.shader == "VRM/MToon") m.textureProperties["_ShadeTexture"] = t;
  }
  return m;
}

engine::Result<std::vector<uint8_t>> VrmExporter::Export(const Avatar& avatar) {
  const engine::GameObject& root = avatar.gameObject();
  // Must be made before the document and live to the end: the eye offsets below are measured in
  // this pose too, and the destructor restores the bones on each early return.
  const TPose pose(root);
  auto document = engine::TemplateWriter::ToMeshDocument(root);
  if (!document) return engine::Fail(document.error());
  engine::GltfDocument& doc = *document;
  const auto nodes = NodeIndexes(root);
  // Gives -1 for null and for a transform outside the exported tree; callers test for it where a
  // part may be left out.
  auto nodeOf = [&](const engine::Transform* t) {
    auto it = t ? nodes.find(t) : nodes.end();
    return it == nodes.end() ? -1 : it->second;
  };

  VrmExtension vrm;
  vrm.exporterVersion = "avatarscene-" + std::string(Version);
  vrm.meta.title = Title;
  vrm.meta.version = Version;
  vrm.meta.author = Author;

  // Humanoid bones.
  engine::Animator* animator = avatar.animator();
  if (!animator || !animator->avatar) return engine::Fail("the avatar has no humanoid map");
  const auto bones = animator->avatar->Resolve(animator->transform());
  // Only the first missing bone is named in the error. Optional bones may be absent and are left
  // out of the list below.
  if (auto missing = engine::HumanoidBoneMap::MissingRequired(bones); !missing.empty())
    return engine::Fail("the avatar lacks the humanoid bone " + missing.front());
  for (std::string_view name : engine::HumanoidBoneMap::BoneNames()) {
    int node = nodeOf(bones.Get(name));
    if (node >= 0) vrm.humanoid.humanBones.push_back({std::string(name), node, true});
  }

  // The first person: the head, the eye point, and every mesh seen from both views. The look-at
  // moves the pupils as the avatar's own gaze does (its eyeball textures' offset, per degree) where
  // the avatar has one; otherwise it turns the eye bones within the usual ranges.
  const AvatarShapeShifter* shifter = avatar.shapeShifter.get();
  if (!shifter) return engine::Fail("the avatar has no shape shifter");
  const EyesGazer* gazer = shifter->eyes ? &shifter->eyes->gazer : nullptr;
  // A zero scaler would give look groups that move nothing, so such a gaze counts as none.
  const bool textureGaze = gazer && !gazer->eyeBalls.empty() && gazer->scaler != glm::vec2(0);
  engine::VrmFirstPerson firstPerson;
  if (engine::Transform* head = bones.Get("head")) {
    firstPerson.firstPersonBone = nodeOf(head);
    engine::Transform* left = bones.Get("leftEye");
    engine::Transform* right = bones.Get("rightEye");
    // The offset is in the head's own space. The gazer's eye point is preferred, then the midpoint
    // of both eye bones; with neither, the default offset stays.
    if (const engine::Transform* point = gazer ? gazer->eyePoint.get() : nullptr)
      firstPerson.firstPersonBoneOffset = head->InverseTransformPoint(point->position());
    else if (left && right)
      firstPerson.firstPersonBoneOffset = head->InverseTransformPoint((left->position() + right->position()) * 0.5f);
  }
  for (size_t m = 0; m < doc.meshes.size(); ++m) firstPerson.meshAnnotations.push_back({int(m), "Auto"});
  // The texture offset at the curves' full range (90 degrees, weight 1): yaw to the right moves it
  // by +x, pitch down by +y.
  std::map<std::string, VrmExtension::BlendShapeGroup> lookGroups;
  if (textureGaze) {
    firstPerson.lookAtType = engine::VrmFirstPerson::LookAtType::BlendShape;
    // With blend shapes the curves yield a weight instead of degrees, so a full look must give 1.
    for (auto* map :
         {&firstPerson.lookAtHorizontalOuter, &firstPerson.lookAtVerticalDown, &firstPerson.lookAtVerticalUp})
      map->yRange = 1;
    // A scaler of (0.002, 0.001) gives (0.18, 0.09): "lookright" moves the texture by 0.18 in x,
    // "lookup" by -0.09 in y.
    const glm::vec2 full = gazer->scaler * 90.0f;
    const std::pair<const char*, glm::vec2> looks[] = {
        {"lookright", {full.x, 0}}, {"lookleft", {-full.x, 0}}, {"lookdown", {0, full.y}}, {"lookup", {0, -full.y}}};
    // The four numbers are scale x, scale y, offset x and offset y, the order in which
    // VrmBlendShapeProxy reads them. Scale 1 leaves the texture's size as it is only if the
    // material's own scale is 1.
    for (const auto& [preset, offset] : looks)
      for (const auto& ball : gazer->eyeBalls)
        if (const engine::SkinnedMeshRenderer* r = ball.get())
          for (const auto& m : r->sharedMaterials)
            if (m)
              lookGroups[preset].materialValues.push_back(
                  {m->name, "_MainTex_ST", {1.0, 1.0, double(offset.x), double(offset.y)}});
  }
  vrm.firstPerson = firstPerson.ToJson();

  // Blend-shape groups from the face keys.
  const std::vector<BlendShapeBag> bags = shifter->GetBlendShapeBags();
  for (const PresetKeys& p : PresetMap()) {
    VrmExtension::BlendShapeGroup group;
    group.name = p.name;
    group.presetName = p.preset;
    for (const char* key : p.keys) {
      // The first bag that gives a usable bind wins. A bag whose skin is gone, which lacks the key
      // or whose object has no exported mesh passes the search on to the next.
      for (const BlendShapeBag& bag : bags) {
        const engine::SkinnedMeshRenderer* skin = bag.skin.get();
        if (!skin) continue;
        const BlendShapeTuple* found = nullptr;
        for (const BlendShapeTuple& t : bag.tuples)
          if (t.key == key) {
            found = &t;
            break;
          }
        if (!found || found->index < 0) continue;
        const int node = nodeOf(&skin->transform());
        // Binds name a mesh, not a node, so the skin's node is looked up in the document to find
        // the mesh it draws.
        const int mesh = node >= 0 ? doc.nodes[size_t(node)].mesh : -1;
        if (mesh < 0) continue;
        group.binds.push_back({mesh, found->index, 100});
        break;
      }
    }
    // Added even without binds, so that the preset exists in the file.
    vrm.blendShapeGroups.push_back(std::move(group));
  }
  for (const auto& [preset, name] : UnboundPresets) {
    // Indexing creates an empty group where no look was recorded, which covers "neutral", "angry"
    // and all looks of an avatar without a texture gaze.
    VrmExtension::BlendShapeGroup group = lookGroups[preset];
    group.name = name;
    group.presetName = preset;
    vrm.blendShapeGroups.push_back(std::move(group));
  }

  // Spring bones and their colliders.
  std::map<const engine::SpringBoneCollider*, int> groupOf;
  // Colliders come before the spring bones, which refer to them by position in this list.
  for (const engine::SpringBoneCollider* c : root.GetComponentsInChildren<engine::SpringBoneCollider>(true)) {
    VrmExtension::ColliderGroup group;
    group.node = nodeOf(&c->transform());
    for (const auto& s : c->colliders) group.colliders.push_back({s.offset, s.radius});
    // Taken before the push, so it is the index the group is about to get.
    groupOf[c] = int(vrm.colliderGroups.size());
    vrm.colliderGroups.push_back(std::move(group));
  }
  for (const engine::SpringBone* s : root.GetComponentsInChildren<engine::SpringBone>(true)) {
    VrmExtension::BoneGroup group;
    group.comment = s->gameObject().name();
    group.stiffiness = s->stiffnessForce;
    group.gravityPower = s->gravityPower;
    group.gravityDir = s->gravityDir;
    group.dragForce = s->dragForce;
    group.hitRadius = s->hitRadius;
    for (const auto& b : s->rootBones)
      if (int node = nodeOf(b.get()); node >= 0) group.bones.push_back(node);
    // A collider that is not under the exported root has no group and is dropped from the
    // reference list.
    for (const auto& c : s->colliders)
      if (auto it = groupOf.find(c.get()); it != groupOf.end()) group.colliderGroups.push_back(it->second);
    // Nothing refers to bone groups by index, so one whose bones all fell away can be left out.
    if (!group.bones.empty()) vrm.boneGroups.push_back(std::move(group));
  }

  // Materials.
  std::vector<std::string> textureNames;
  // Same order as the document's textures, so an index found by name in MapMaterial is also the
  // glTF texture index.
  for (const auto& t : doc.textures) textureNames.push_back(t.name);
  for (auto& material : doc.materials) {
    const Json& x = material.extras;
    // A missing shader name becomes empty text, matches none of the words and ends as plain unlit.
    // A missing queue counts as 2000.
    const std::string shader = x.contains(F::Shader) && x[F::Shader].is_string() ? x[F::Shader].get<std::string>() : "";
    const int queue =
        x.contains(F::RenderQueue) && x[F::RenderQueue].is_number_integer() ? x[F::RenderQueue].get<int>() : 2000;
    auto m = MapMaterial(material.name, shader, queue, x, textureNames);
    if (m.shader == "VRM_USE_GLTFSHADER") {
      material.extensions = Json{{"KHR_materials_unlit", Json::object()}};
    } else if (m.shader == "VRM/UnlitTransparent") {
      material.alphaMode = "BLEND";
    }
    // glTF allows colour factors from 0 to 1 only, so 1.5 is written as 1 here, while the VRM
    // properties keep 1.5.
    const glm::vec4 c = m.vectorProperties["_Color"];
    material.baseColorFactor = {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                                std::clamp(c.a, 0.0f, 1.0f)};
    // `x` refers to these extras, so they may be cleared only after the last read.
    material.extras = nullptr;
    // One entry per document material in the same order, since VRM 0.x pairs the two lists by
    // index.
    vrm.materialProperties.push_back(std::move(m));
  }
  for (auto& node : doc.nodes) node.extras = nullptr;

  doc.extensions = Json{{"VRM", vrm.ToJson()}};
  doc.extensionsUsed = {"VRM"};
  bool unlit = false;
  // glTF requires each extension in use to be listed, so the unlit one is named once if at least
  // one material carries extensions.
  for (const auto& m : doc.materials) unlit = unlit || m.extensions.is_object();
  if (unlit) doc.extensionsUsed.push_back("KHR_materials_unlit");
  return engine::GlbWriter::Write(doc);
}

}  // namespace avs
