/*
 * Reads the firstPerson object into a record, writes it back, and evaluates the look-at curves.
 * Reading starts from a default record and overwrites a member only when its JSON value passes the
 * type and range checks, so bad input leaves the default in place. The look-at type is settled
 * before the curves are read, because it changes the defaults they start from. Both directions
 * pass the offset through GltfFrame::Point, which therefore has to be its own inverse.
 */
#include "engine/gltf/VrmFirstPerson.h"

#include <algorithm>
#include <cmath>

#include "engine/gltf/GltfFrame.h"
#include "engine/json/JsonNumber.h"

namespace engine {
namespace {

using Json = nlohmann::json;

const Json* At(const Json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}
void Get(const Json& o, const char* key, float& out) {
  if (const Json* v = At(o, key)) json::ToFloat(*v, out);
}
// The lower bound of -1 lets the "no reference" index through; a fraction or a smaller number
// leaves `out` as it was.
void Get(const Json& o, const char* key, int& out) {
  long long v = 0;
  if (const Json* j = At(o, key); j && json::ToInt(*j, -1, INT32_MAX, v)) out = int(v);
}

// `map` comes in holding the defaults, and each of its three members is replaced independently of
// the others.
VrmFirstPerson::CurveMap CurveFrom(const Json& o, const char* key, VrmFirstPerson::CurveMap map) {
  const Json* c = At(o, key);
  if (!c || !c->is_object()) return map;
  Get(*c, "xRange", map.xRange);
  Get(*c, "yRange", map.yRange);
  if (const Json* curve = At(*c, "curve"); curve && curve->is_array()) {
    std::vector<float> values;
    for (const Json& v : *curve)
      if (float f = 0; json::ToFloat(v, f)) values.push_back(f);
    // Non-numeric entries were dropped before this count, so eight entries with one string among
    // them give seven values and the default curve stays.
    if (values.size() >= 8 && values.size() % 4 == 0) map.curve = std::move(values);
  }
  return map;
}

Json CurveJson(const VrmFirstPerson::CurveMap& map) {
  return Json{{"curve", map.curve}, {"xRange", map.xRange}, {"yRange", map.yRange}};
}

}  // namespace

float VrmFirstPerson::CurveMap::Map(float degrees) const {
  // Written as a negation so that a NaN xRange is caught too, along with the zero that would
  // divide below.
  if (!std::isfinite(degrees) || !(xRange > 0)) return 0;
  const float x = std::clamp(std::fabs(degrees), 0.0f, xRange) / xRange;
  float y = x;
  // Keys (time, value, inTangent, outTangent); the segment holding x, as Hermite.
  const size_t keys = curve.size() / 4;
  if (keys >= 2) {
    size_t k = 0;
    while (k + 2 < keys && x > curve[(k + 1) * 4]) ++k;
    const float t0 = curve[k * 4], v0 = curve[k * 4 + 1], out0 = curve[k * 4 + 3];
    const float t1 = curve[(k + 1) * 4], v1 = curve[(k + 1) * 4 + 1], in1 = curve[(k + 1) * 4 + 2];
    const float dt = t1 - t0;
    if (x <= t0 || !(dt > 0)) {
      y = x <= t0 ? v0 : v1;
    } else if (x >= t1) {
      y = v1;
    } else {
      const float s = (x - t0) / dt, s2 = s * s, s3 = s2 * s;
      // Tangents are slopes per unit of time, hence the factor dt. With the default keys, 45
      // degrees gives x = 0.5 and y = 0.125 + 0.5 - 0.125 = 0.5, so Map returns 5.
      y = (2 * s3 - 3 * s2 + 1) * v0 + (s3 - 2 * s2 + s) * out0 * dt + (-2 * s3 + 3 * s2) * v1 + (s3 - s2) * in1 * dt;
    }
  }
  return y * yRange;
}

VrmFirstPerson VrmFirstPerson::FromJson(const Json& o) {
  VrmFirstPerson f;
  if (!o.is_object()) return f;
  Get(o, "firstPersonBone", f.firstPersonBone);
  if (const Json* v = At(o, "firstPersonBoneOffset"); v && v->is_object()) {
    // The default goes to the document's frame first, so an axis absent from the JSON keeps its
    // default when the whole point is converted back.
    glm::vec3 p = GltfFrame::Point(f.firstPersonBoneOffset);
    Get(*v, "x", p.x);
    Get(*v, "y", p.y);
    Get(*v, "z", p.z);
    f.firstPersonBoneOffset = GltfFrame::Point(p);
  }
  if (const Json* list = At(o, "meshAnnotations"); list && list->is_array())
    for (const Json& a : *list) {
      if (!a.is_object()) continue;
      MeshAnnotation m;
      Get(a, "mesh", m.mesh);
      if (const Json* flag = At(a, "firstPersonFlag"); flag && flag->is_string())
        m.firstPersonFlag = flag->get<std::string>();
      f.meshAnnotations.push_back(std::move(m));
    }
  if (const Json* t = At(o, "lookAtTypeName"); t && t->is_string() && t->get<std::string>() == "BlendShape") {
    f.lookAtType = LookAtType::BlendShape;
    // A blend-shape look-at's curves give weights: full weight at the range's end by default.
    for (CurveMap* m : {&f.lookAtHorizontalOuter, &f.lookAtVerticalDown, &f.lookAtVerticalUp}) m->yRange = 1;
  }
  f.lookAtHorizontalInner = CurveFrom(o, "lookAtHorizontalInner", f.lookAtHorizontalInner);
  f.lookAtHorizontalOuter = CurveFrom(o, "lookAtHorizontalOuter", f.lookAtHorizontalOuter);
  f.lookAtVerticalDown = CurveFrom(o, "lookAtVerticalDown", f.lookAtVerticalDown);
  f.lookAtVerticalUp = CurveFrom(o, "lookAtVerticalUp", f.lookAtVerticalUp);
  return f;
}

nlohmann::json VrmFirstPerson::ToJson() const {
  const glm::vec3 offset = GltfFrame::Point(firstPersonBoneOffset);
  Json annotations = Json::array();
  for (const auto& a : meshAnnotations)
    annotations.push_back({{"mesh", a.mesh}, {"firstPersonFlag", a.firstPersonFlag}});
  // Adding 0.0 turns a negative zero into plain zero, so the text never shows "-0.0".
  return Json{{"firstPersonBone", firstPersonBone},
              {"firstPersonBoneOffset", {{"x", offset.x + 0.0}, {"y", offset.y + 0.0}, {"z", offset.z + 0.0}}},
              {"meshAnnotations", annotations},
              {"lookAtTypeName", lookAtType == LookAtType::BlendShape ? "BlendShape" : "Bone"},
              {"lookAtHorizontalInner", CurveJson(lookAtHorizontalInner)},
              {"lookAtHorizontalOuter", CurveJson(lookAtHorizontalOuter)},
              {"lookAtVerticalDown", CurveJson(lookAtVerticalDown)},
              {"lookAtVerticalUp", CurveJson(lookAtVerticalUp)}};
}

}  // namespace engine
