/*
 * Holds a hand prop in place through a chain of three links between the hand bone and the prop,
 * and describes the prop types for reflection. Build creates the chain once the parent bone is
 * known. From then on each setter stores its value in the shared state and calls Apply, which asks
 * the concrete prop for a placement and writes it to the links. Smartphone and Microphone differ
 * only in which anchors and reference scales they choose, so a new kind of prop needs just its own
 * PlacementFor.
 */
#include "motion/HandProp.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/Euler.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "motion/Microphone.h"
#include "motion/Smartphone.h"

namespace avs {

using engine::TypeBuilder;

const engine::TypeInfo& HandProp::Trans::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<Trans>("HandProp.Trans")
                                        .Field("position", &Trans::position)
                                        .Field("angles", &Trans::angles)
                                        .Field("scale", &Trans::scale)
                                        .Build();
  return t;
}

// No fields are listed because the state and the link references are filled at run time by Build
// and the setters.
const engine::TypeInfo& HandProp::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<HandProp>("HandProp").Base<engine::Behaviour>().Build();
  return t;
}

const engine::TypeInfo& Smartphone::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<Smartphone>("Smartphone")
                                        .Base<HandProp>()
                                        .Field("handScaleOfPlimoForLandScape", &Smartphone::handScaleOfPlimoForLandScape)
                                        .Field("handScaleOfPlimoForPortrait", &Smartphone::handScaleOfPlimoForPortrait)
                                        .Field("anchor0ForPlimo", &Smartphone::anchor0ForPlimo)
                                        .Field("anchor0ForVrm", &Smartphone::anchor0ForVrm)
                                        .Field("anchor1ForLandScape", &Smartphone::anchor1ForLandScape)
                                        .Field("anchor1ForPortrait", &Smartphone::anchor1ForPortrait)
                                        .Field("anchor2ForLandScape", &Smartphone::anchor2ForLandScape)
                                        .Field("anchor2ForPortrait", &Smartphone::anchor2ForPortrait)
                                        .Field("pointForLandScape", &Smartphone::pointForLandScape)
                                        .Field("pointForPortrait", &Smartphone::pointForPortrait)
                                        .Build();
  return t;
}

const engine::TypeInfo& Microphone::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<Microphone>("Microphone")
                                        .Base<HandProp>()
                                        .Field("handScaleOfPlimo", &Microphone::handScaleOfPlimo)
                                        .Field("anchor0ForPlimo", &Microphone::anchor0ForPlimo)
                                        .Field("anchor0ForVrm", &Microphone::anchor0ForVrm)
                                        .Field("anchor1", &Microphone::anchor1)
                                        .Field("anchor2", &Microphone::anchor2)
                                        .Field("point", &Microphone::point)
                                        .Build();
  return t;
}

// Resetting the state leaves the prop inactive and its scales at 1, so it stays hidden until
// SetActive(true).
void HandProp::Build(bool isPlimo, engine::Transform* parent, const std::shared_ptr<engine::Shader>& shader) {
  current = State{};
  current.isPlimo = isPlimo;
  // A null shader keeps the material as authored. Otherwise the shader goes onto the shared
  // material, so other renderers using that material change with it.
  if (shader)
    if (auto* r = gameObject().GetComponentInChildren<engine::Renderer>(true))
      if (auto m = r->sharedMaterial()) m->setShader(shader);
  engine::Scene& s = scene();
  const std::string& name = gameObject().name();
  engine::Transform& b0 = s.CreateGameObject(name + "_bone_0", parent).transform();
  engine::Transform& b1 = s.CreateGameObject(name + "_bone_1", &b0).transform();
  engine::Transform& b2 = s.CreateGameObject(name + "_bone_2", &b1).transform();
  bone0 = &b0, bone1 = &b1, bone2 = &b2;
  // The prop moves under the last link only after the chain exists. Its local values don't matter
  // here, since Apply overwrites them when the placement has a point.
  transform().SetParent(&b2, false);
  Apply();
}

void HandProp::SetActive(bool active) {
  current.active = active;
  Apply();
}

void HandProp::SetScale(float handScale, float deviceScale) {
  // Each scale is tested on its own: a NaN or infinite value keeps the previous one, while the
  // other argument still takes effect.
  if (std::isfinite(handScale)) current.handScale = handScale;
  if (std::isfinite(deviceScale)) current.deviceScale = deviceScale;
  Apply();
}

void HandProp::SetAvatar(int avatar) {
  current.avatar = avatar;
  Apply();
}

// The returned pointer refers into the list, so it must be used before the list changes. With
// three entries, avatar 2 gets the last one, while 3 and -1 both get entry 0.
const HandProp::Trans* HandProp::AnchorFor(const std::vector<Trans>& anchors, int avatar) {
  if (anchors.empty()) return nullptr;
  return avatar >= 0 && size_t(avatar) < anchors.size() ? &anchors[size_t(avatar)] : &anchors[0];
}

// A hand scale of 0.9 against a reference of 1.2 gives 0.75. A zero, negative or NaN reference
// gives 1, which also avoids dividing by zero.
float HandProp::ScaleFor(float handScale, float reference) { return reference > 0 ? handScale / reference : 1.0f; }

void HandProp::Apply() {
  gameObject().SetActive(current.active);
  const Placement p = PlacementFor(current);
  // A missing link, as before Build, or a missing anchor leaves that transform as it was. The
  // factor k stretches the offset only and never the rotation.
  auto place = [](engine::Transform* t, const Trans* at, float k = 1) {
    if (!t || !at) return;
    t->setLocalPosition(at->position * k);
    t->setLocalRotation(engine::QuatFromEuler(at->angles));
  };
  place(bone0.get(), p.anchor0);
  place(bone1.get(), p.anchor1);
  place(bone2.get(), p.anchor2, p.k);
  place(&transform(), p.point);
  // The device scale goes on the prop alone, so resizing it does not move the links.
  transform().setLocalScale(glm::vec3(current.deviceScale));
}

void Smartphone::SetOrientation(bool isPortrait) {
  current.isPortrait = isPortrait;
  Apply();
}

HandProp::Placement Smartphone::PlacementFor(const State& s) const {
  Placement p;
  p.anchor0 = s.isPlimo ? AnchorFor(anchor0ForPlimo, s.avatar) : &anchor0ForVrm;
  p.anchor1 = s.isPortrait ? &anchor1ForPortrait : &anchor1ForLandScape;
  p.anchor2 = s.isPortrait ? &anchor2ForPortrait : &anchor2ForLandScape;
  p.point = s.isPortrait ? &pointForPortrait : &pointForLandScape;
  // The offset of the last link was set for a reference hand size, one for each orientation. Other
  // bodies scale it by their own hand size, while a plimo body uses it unchanged.
  p.k = s.isPlimo ? 1.0f : ScaleFor(s.handScale, s.isPortrait ? handScaleOfPlimoForPortrait : handScaleOfPlimoForLandScape);
  return p;
}

HandProp::Placement Microphone::PlacementFor(const State& s) const {
  Placement p;
  p.anchor0 = s.isPlimo ? AnchorFor(anchor0ForPlimo, s.avatar) : &anchor0ForVrm;
  p.anchor1 = &anchor1;
  p.anchor2 = &anchor2;
  p.point = &point;
  p.k = s.isPlimo ? 1.0f : ScaleFor(s.handScale, handScaleOfPlimo);
  return p;
}

}  // namespace avs
