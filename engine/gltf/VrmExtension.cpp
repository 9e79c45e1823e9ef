/*
 * Turns the JSON of a VRM 0.x extension into typed records and back. Reading is lenient: the Get
 * overloads and Each skip a missing key or a value of the wrong type, so a member keeps the
 * default it was constructed with and FromJson reports no error. Vectors written as x, y, z
 * objects pass through GltfFrame in both directions, so the records hold the engine's frame and
 * the JSON glTF's. Top-level keys without a record travel in `unknown`, and firstPerson as raw
 * JSON, so ToJson can write them back.
 */
#include "engine/gltf/VrmExtension.h"

#include "engine/gltf/GltfFrame.h"
#include "engine/json/JsonNumber.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Returns a pointer into `o`, valid only while `o` lives and is not changed. The object test lets
// callers pass a section without checking it: if "meta" holds a string, each lookup in it finds
// nothing and the defaults stay.
const Json* At(const Json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}
// The type of the member picks the overload, so changing a member's type also changes which JSON
// values are accepted for it. `out` is written only on a match.
void Get(const Json& o, const char* key, std::string& out) {
  if (const Json* v = At(o, key); v && v->is_string()) out = v->get<std::string>();
}
void Get(const Json& o, const char* key, double& out) {
  if (const Json* v = At(o, key)) json::ToFloatRange(*v, out);  // a value that is not a finite float is skipped
}
// Numbers don't count as booleans: a stored 1 leaves `out` alone.
void Get(const Json& o, const char* key, bool& out) {
  if (const Json* v = At(o, key); v && v->is_boolean()) out = v->get<bool>();
}
// Lets -1 through, as it stands for "none". A 2.0 is not an integer to the JSON library and
// 3000000000 is above INT32_MAX, so both leave `out` as it was.
void Get(const Json& o, const char* key, int& out) {
  if (const Json* v = At(o, key); v && v->is_number_integer() && v->get<int64_t>() >= -1 && v->get<int64_t>() <= INT32_MAX)
    out = int(v->get<int64_t>());
}
// Appends without clearing, so it expects a fresh list. Unusable elements are left out and the
// rest close up: [4, -1, "a", 9] gives 4 and 9.
void Get(const Json& o, const char* key, std::vector<int>& out) {
  if (const Json* v = At(o, key); v && v->is_array())
    for (const Json& e : *v)
      if (e.is_number_integer() && e.get<int64_t>() >= 0 && e.get<int64_t>() <= INT32_MAX) out.push_back(int(e.get<int64_t>()));
}
// VRM 0.x writes vectors as {"x":..,"y":..,"z":..}.
void Get(const Json& o, const char* key, glm::vec3& out) {
  const Json* v = At(o, key);
  if (!v || !v->is_object()) return;
  double x = out.x, y = out.y, z = out.z;
  Get(*v, "x", x);
  Get(*v, "y", y);
  Get(*v, "z", z);
  // Changes the frame on reading: a stored (0, 0, 1) becomes (0, 0, -1). Callers must not convert
  // again.
  out = GltfFrame::Point(glm::vec3(float(x), float(y), float(z)));
}
Json Vec(const glm::vec3& engineFrame) {
  glm::vec3 v = GltfFrame::Point(engineFrame);
  return Json{{"x", v.x + 0.0}, {"y", v.y + 0.0}, {"z", v.z + 0.0}};
}
// Calls `f` for the object elements of an array, in order. A missing key or a value that is not an
// array means no calls, the same as an empty array.
template <class F>
void Each(const Json& o, const char* key, F&& f) {
  if (const Json* v = At(o, key); v && v->is_array())
    for (const Json& e : *v)
      if (e.is_object()) f(e);
}

}  // namespace

// Anything but an object gives a default record.
VrmExtension VrmExtension::FromJson(const Json& vrm) {
  VrmExtension x;
  if (!vrm.is_object()) return x;
  static const char* known[] = {"exporterVersion", "specVersion", "meta", "humanoid", "firstPerson",
                                "blendShapeMaster", "secondaryAnimation", "materialProperties"};
  // Collects top-level keys only; an extra key inside a section such as "meta" is not gathered
  // here. A key that gets its own record must also join `known`, or it would be held twice.
  for (auto it = vrm.begin(); it != vrm.end(); ++it) {
    bool isKnown = false;
    for (const char* k : known) isKnown = isKnown || it.key() == k;
    if (!isKnown) x.unknown[it.key()] = *it;
  }
  Get(vrm, "exporterVersion", x.exporterVersion);
  Get(vrm, "specVersion", x.specVersion);
  if (const Json* m = At(vrm, "meta")) {
    Get(*m, "title", x.meta.title);
    Get(*m, "version", x.meta.version);
    Get(*m, "author", x.meta.author);
    Get(*m, "contactInformation", x.meta.contactInformation);
    Get(*m, "reference", x.meta.reference);
    Get(*m, "texture", x.meta.texture);
    Get(*m, "allowedUserName", x.meta.allowedUserName);
    // The odd spellings here, and "stiffiness" below, are the format's own key names. Correcting
    // them would make the lookup miss.
    Get(*m, "violentUssageName", x.meta.violentUssageName);
    Get(*m, "sexualUssageName", x.meta.sexualUssageName);
    Get(*m, "commercialUssageName", x.meta.commercialUssageName);
    Get(*m, "otherPermissionUrl", x.meta.otherPermissionUrl);
    Get(*m, "licenseName", x.meta.licenseName);
    Get(*m, "otherLicenseUrl", x.meta.otherLicenseUrl);
  }
  if (const Json* h = At(vrm, "humanoid")) {
    // Entries are kept in file order, including repeated bones and entries without a usable node,
    // so users of the list have to cope with both.
    Each(*h, "humanBones", [&](const Json& b) {
      HumanBone bone;
      Get(b, "bone", bone.bone);
      Get(b, "node", bone.node);
      Get(b, "useDefaultValues", bone.useDefaultValues);
      x.humanoid.humanBones.push_back(bone);
    });
    Get(*h, "armStretch", x.humanoid.armStretch);
    Get(*h, "legStretch", x.humanoid.legStretch);
    Get(*h, "upperArmTwist", x.humanoid.upperArmTwist);
    Get(*h, "lowerArmTwist", x.humanoid.lowerArmTwist);
    Get(*h, "upperLegTwist", x.humanoid.upperLegTwist);
    Get(*h, "lowerLegTwist", x.humanoid.lowerLegTwist);
    Get(*h, "feetSpacing", x.humanoid.feetSpacing);
    Get(*h, "hasTranslationDoF", x.humanoid.hasTranslationDoF);
  }
  // Copied unparsed, so any vectors inside stay in glTF's frame, unlike those in the typed
  // records.
  if (const Json* f = At(vrm, "firstPerson")) x.firstPerson = *f;
  if (const Json* b = At(vrm, "blendShapeMaster")) {
    Each(*b, "blendShapeGroups", [&](const Json& g) {
      BlendShapeGroup group;
      Get(g, "name", group.name);
      Get(g, "presetName", group.presetName);
      Get(g, "isBinary", group.isBinary);
      Each(g, "binds", [&](const Json& e) {
        Bind bind;
        Get(e, "mesh", bind.mesh);
        Get(e, "index", bind.index);
        // The weight is taken as stored, without rescaling or clamping.
        Get(e, "weight", bind.weight);
        group.binds.push_back(bind);
      });
      Each(g, "materialValues", [&](const Json& e) {
        MaterialValue value;
        Get(e, "materialName", value.materialName);
        Get(e, "propertyName", value.propertyName);
        // The number of values is not fixed, so the list may have any length. `d` starts afresh
        // for each element and is added only when the conversion succeeds.
        if (const Json* t = At(e, "targetValue"); t && t->is_array())
          for (const Json& n : *t)
            if (double d = 0; json::ToFloatRange(n, d)) value.targetValue.push_back(d);
        group.materialValues.push_back(value);
      });
      x.blendShapeGroups.push_back(std::move(group));
    });
  }
  if (const Json* s = At(vrm, "secondaryAnimation")) {
    Each(*s, "boneGroups", [&](const Json& g) {
      BoneGroup group;
      Get(g, "comment", group.comment);
      Get(g, "stiffiness", group.stiffiness);
      Get(g, "gravityPower", group.gravityPower);
      // The glm::vec3 overload mirrors the direction; the plain numbers around it are independent
      // of the frame.
      Get(g, "gravityDir", group.gravityDir);
      Get(g, "dragForce", group.dragForce);
      Get(g, "center", group.center);
      Get(g, "hitRadius", group.hitRadius);
      Get(g, "bones", group.bones);
      Get(g, "colliderGroups", group.colliderGroups);
      x.boneGroups.push_back(std::move(group));
    });
    // The same key has two meanings: inside a bone group it lists integers, while here it holds
    // the groups themselves, as objects with a node and colliders.
    Each(*s, "colliderGroups", [&](const Json& g) {
      ColliderGroup group;
      Get(g, "node", group.node);
      Each(g, "colliders", [&](const Json& c) {
        Collider collider;
        Get(c, "offset", collider.offset);
        Get(c, "radius", collider.radius);
        group.colliders.push_back(collider);
      });
      x.colliderGroups.push_back(std::move(group));
    });
  }
  Each(vrm, "materialProperties", [&](const Json& m) {
    MaterialProperties p;
    Get(m, "name", p.name);
    Get(m, "shader", p.shader);
    Get(m, "renderQueue", p.renderQueue);
    // Each property is judged alone, so one bad value drops only its own key and not the whole
    // map. The maps below work the same way.
    if (const Json* f = At(m, "floatProperties"); f && f->is_object())
      for (auto it = f->begin(); it != f->end(); ++it)
        if (double d = 0; json::ToFloatRange(*it, d)) p.floatProperties[it.key()] = d;
    if (const Json* v = At(m, "vectorProperties"); v && v->is_object())
      for (auto it = v->begin(); it != v->end(); ++it) {
        if (!it->is_array()) continue;
        // Short arrays are filled with zeros and elements past the fourth ignored: [0.5, 1] gives
        // (0.5, 1, 0, 0). No frame conversion is applied to these values.
        glm::vec4 value(0);
        for (size_t i = 0; i < 4 && i < it->size(); ++i)
          json::ToFloat((*it)[i], value[int(i)]);
        p.vectorProperties[it.key()] = value;
      }
    // Stricter than Get for int: -1 is dropped too, so a key in the map always has a non-negative
    // index.
    if (const Json* t = At(m, "textureProperties"); t && t->is_object())
      for (auto it = t->begin(); it != t->end(); ++it)
        if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() <= INT32_MAX)
          p.textureProperties[it.key()] = int(it->get<int64_t>());
    if (const Json* k = At(m, "keywordMap"); k && k->is_object())
      for (auto it = k->begin(); it != k->end(); ++it)
        if (it->is_boolean()) p.keywordMap[it.key()] = it->get<bool>();
    if (const Json* t = At(m, "tagMap"); t && t->is_object())
      for (auto it = t->begin(); it != t->end(); ++it)
        if (it->is_string()) p.tagMap[it.key()] = it->get<std::string>();
    x.materialProperties.push_back(std::move(p));
  });
  return x;
}

// Writes the records in the layout FromJson reads. Sections are written even when they hold only
// defaults, except firstPerson and meta.texture, which are left out when unset.
nlohmann::json VrmExtension::ToJson() const {
  // Starts from the carried keys and assigns the known ones on top, so a typed record wins over an
  // entry of the same name. The object test matters because `unknown` may not be an object, and
  // assigning by key needs one.
  Json o = unknown.is_object() ? unknown : Json::object();
  o["exporterVersion"] = exporterVersion;
  o["specVersion"] = specVersion;
  Json m = {{"title", meta.title},
            {"version", meta.version},
            {"author", meta.author},
            {"contactInformation", meta.contactInformation},
            {"reference", meta.reference},
            {"allowedUserName", meta.allowedUserName},
            {"violentUssageName", meta.violentUssageName},
            {"sexualUssageName", meta.sexualUssageName},
            {"commercialUssageName", meta.commercialUssageName},
            {"otherPermissionUrl", meta.otherPermissionUrl},
            {"licenseName", meta.licenseName},
            {"otherLicenseUrl", meta.otherLicenseUrl}};
  // A negative index means no texture, which is expressed by leaving the key out instead of
  // writing -1.
  if (meta.texture >= 0) m["texture"] = meta.texture;
  o["meta"] = m;
  Json h = {{"armStretch", humanoid.armStretch},       {"legStretch", humanoid.legStretch},
            {"upperArmTwist", humanoid.upperArmTwist}, {"lowerArmTwist", humanoid.lowerArmTwist},
            {"upperLegTwist", humanoid.upperLegTwist}, {"lowerLegTwist", humanoid.lowerLegTwist},
            {"feetSpacing", humanoid.feetSpacing},     {"hasTranslationDoF", humanoid.hasTranslationDoF}};
  // Made an array explicitly so that an empty list is written as [] and not as null. The other
  // lists below start the same way.
  h["humanBones"] = Json::array();
  for (const auto& b : humanoid.humanBones)
    h["humanBones"].push_back({{"bone", b.bone}, {"node", b.node}, {"useDefaultValues", b.useDefaultValues}});
  o["humanoid"] = h;
  // Null means the key was absent on reading, so it stays absent.
  if (!firstPerson.is_null()) o["firstPerson"] = firstPerson;
  Json groups = Json::array();
  for (const auto& g : blendShapeGroups) {
    Json binds = Json::array(), values = Json::array();
    for (const auto& b : g.binds) binds.push_back({{"mesh", b.mesh}, {"index", b.index}, {"weight", b.weight}});
    for (const auto& v : g.materialValues)
      values.push_back({{"materialName", v.materialName}, {"propertyName", v.propertyName}, {"targetValue", v.targetValue}});
    // The JSON library turns a brace list of pairs that each start with a string into an object,
    // so every entry must keep its key first; otherwise the whole list would become an array.
    groups.push_back({{"name", g.name}, {"presetName", g.presetName}, {"binds", binds}, {"materialValues", values},
                      {"isBinary", g.isBinary}});
  }
  o["blendShapeMaster"] = {{"blendShapeGroups", groups}};
  Json bones = Json::array(), colliders = Json::array();
  for (const auto& g : boneGroups)
    bones.push_back({{"comment", g.comment},
                     {"stiffiness", g.stiffiness},
                     {"gravityPower", g.gravityPower},
                     {"gravityDir", Vec(g.gravityDir)},
                     {"dragForce", g.dragForce},
                     {"center", g.center},
                     {"hitRadius", g.hitRadius},
                     {"bones", g.bones},
                     {"colliderGroups", g.colliderGroups}});
  for (const auto& g : colliderGroups) {
    Json list = Json::array();
    for (const auto& c : g.colliders) list.push_back({{"offset", Vec(c.offset)}, {"radius", c.radius}});
    colliders.push_back({{"node", g.node}, {"colliders", list}});
  }
  o["secondaryAnimation"] = {{"boneGroups", bones}, {"colliderGroups", colliders}};
  Json materials = Json::array();
  for (const auto& p : materialProperties) {
    Json vectors = Json::object();
    // Four bare numbers make a JSON array here, the form FromJson expects. All four are written
    // even if fewer were read, so [0.5, 1] comes back as [0.5, 1, 0, 0].
    for (const auto& [k, v] : p.vectorProperties) vectors[k] = {v.x, v.y, v.z, v.w};
    materials.push_back({{"name", p.name},
                         {"shader", p.shader},
                         {"renderQueue", p.renderQueue},
                         {"floatProperties", p.floatProperties},
                         {"vectorProperties", vectors},
                         {"textureProperties", p.textureProperties},
                         {"keywordMap", p.keywordMap},
                         {"tagMap", p.tagMap}});
  }
  o["materialProperties"] = materials;
  return o;
}

}  // namespace engine
