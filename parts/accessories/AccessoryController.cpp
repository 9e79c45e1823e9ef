/*
 * Tracks which accessory sits on which attach point and passes part updates on to them. Build
 * lists the points and gives each the shared empty accessory, so PreBuild, which creates objects
 * Build looks for, has to come first where it is used. SetAccessory then swaps single entries,
 * while the update callbacks run over the whole list. Accessories are applied with one shared
 * cache, refreshed only when the hair changes.
 */
#include "parts/accessories/AccessoryController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "parts/accessories/AccessoryCap.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

std::string_view AccessoryPointName(AccessoryPointType type) {
  switch (type) {
    case AccessoryPointType::EyeFront: return "eyefront";
    case AccessoryPointType::HeadTop: return "headtop";
    case AccessoryPointType::NeckOrigin: return "neckorigin";
    case AccessoryPointType::SpineBack: return "spineback";
    case AccessoryPointType::Pet: return "pet";
    default: return {};
  }
}

const TypeInfo& AccessoryPoint::StaticType() {
  static const TypeInfo t = TypeBuilder<AccessoryPoint>("AccessoryPoint")
                                .Base<engine::Behaviour>()
                                .Field("type", &AccessoryPoint::type)
                                .Field("anchors", &AccessoryPoint::anchors)
                                .Build();
  return t;
}

engine::Transform* AccessoryPoint::GetAnchor(int index) const {
  if (anchors.empty()) return nullptr;
  // With two anchors, index 1 gives the second, while 2 or -1 falls through to the first.
  if (index >= 0 && index < static_cast<int>(anchors.size())) return anchors[size_t(index)].get();
  return anchors.front().get();
}

bool AccessoryPoint::Match(std::string_view pointName) const {
  const std::string_view name = AccessoryPointName(type);
  // The empty test keeps a type without a name, such as All, from matching an accessory whose
  // point name is also empty.
  return !name.empty() && name == pointName;
}

AccessoryPoint* AccessoryPoint::Create(AccessoryPointType type, engine::Transform& root) {
  if (type != AccessoryPointType::Pet) return nullptr;
  engine::Scene& scene = root.scene();
  engine::GameObject& go = scene.CreateGameObject("accessory_root", &root);
  auto& point = go.AddComponent<AccessoryPoint>();
  point.type = type;
  engine::GameObject& anchor = scene.CreateGameObject("anchor_0", &go.transform());
  anchor.transform().setLocalEulerAngles({0, 180, 0});  // facing backwards
  point.anchors.emplace_back(&anchor.transform());
  return &point;
}

const TypeInfo& AccessoryController::StaticType() {
  static const TypeInfo t = TypeBuilder<AccessoryController>("AccessoryController").Base<engine::Behaviour>().Build();
  return t;
}

namespace {

// A Ref is made from the engine object together with the interface pointer, so the accessory is
// first cross-cast to Object. A null accessory gives an empty Ref.
engine::Ref<IAccessory> RefTo(IAccessory* accessory) {
  auto* owner = dynamic_cast<engine::Object*>(accessory);
  return owner ? engine::Ref<IAccessory>(owner, accessory) : engine::Ref<IAccessory>();
}

}  // namespace

void AccessoryController::Build(engine::GameObject& root) {
  root_ = &root;
  none_ = root.GetComponentInChildren<AccessoryNone>(false);
  accessaries_.clear();
  for (AccessoryPoint* point : root.GetComponentsInChildren<AccessoryPoint>(true))
    accessaries_.push_back({point, RefTo(none_.get())});
}

void AccessoryController::PreBuild() {
  AccessoryNone::Create(transform());
  AccessoryPoint::Create(AccessoryPointType::Pet, transform());
}

IAccessory* AccessoryController::Held(std::string_view pointName) const {
  for (const Entry& e : accessaries_)
    if (const AccessoryPoint* p = e.point.get(); p && p->Match(pointName)) return e.accessory.get();
  return nullptr;
}

bool AccessoryController::SetAccessory(IAccessory& next, const DiscardHandler& onDiscard) {
  Entry* entry = nullptr;
  for (Entry& e : accessaries_)
    if (const AccessoryPoint* p = e.point.get(); p && p->Match(next.pointName())) {
      entry = &e;
      break;
    }
  if (!entry) {
    engine::Debug::LogError("AccessoryController: no attach point \"" + next.pointName() + "\" for \"" +
                            next.instance().name() + "\"");
    return false;
  }
  // The new accessory is built, applied and shown before the old one is hidden. Apply uses the
  // cache as it stands, so an accessory put on between updates gets the hair data taken last.
  next.Build(entry->point->GetAnchor(next.pointAnchor()));
  next.Apply(cache_);
  next.SetActive(true);
  IAccessory* old = entry->accessory.get();
  entry->accessory = RefTo(&next);
  // Setting the accessory a point already holds rebuilds it in place; returning here keeps it from
  // being hidden and discarded as its own predecessor.
  if (!old || old == &next) return true;
  old->SetActive(false);
  // Points that hold nothing share this one object, so it must outlive a swap on one of them.
  if (old != static_cast<IAccessory*>(none_.get())) {
    old->OnDiscard(&next);
    if (onDiscard) onDiscard(*old);
  }
  return true;
}

void AccessoryController::OnPreUpdateParts(const engine::GameObject&) {
  for (const Entry& e : accessaries_)
    if (IAccessory* a = e.accessory.get()) a->PreApply();
}

void AccessoryController::OnUpdateParts(bool hairChanged, engine::Ref<const int> avatarIndex) {
  if (hairChanged) {
    // Taken before the loop below, so that Apply sees the new hair. Without a hair change the
    // accessories get the earlier values again.
    cache_.avatar = std::move(avatarIndex);
    if (const engine::GameObject* root = root_.get()) cache_.hair.Update(*root);
  }
  for (const Entry& e : accessaries_)
    if (IAccessory* a = e.accessory.get()) a->Apply(cache_);
}

void AccessoryController::OnDiscard() {
  IAccessory* none = none_.get();
  for (const Entry& e : accessaries_)
    if (IAccessory* a = e.accessory.get()) a->OnDiscard(none);
}

}  // namespace avs
