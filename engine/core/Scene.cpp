#include "engine/core/Scene.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/TypeInfo.h"
#include "engine/log/Debug.h"

namespace engine {

struct InstantiateMap {
  std::unordered_map<const Object*, Object*> copies;  // source game objects and components -> copies
  std::vector<std::pair<const Component*, Component*>> components;
};

Scene::Scene(bool live) : live_(live) {}

Scene::~Scene() {
  FreeDestroyed();
  routines_.StopAll();
  while (!roots_.empty()) DeleteTree(*roots_.back());
}

GameObject& Scene::CreateGameObject(std::string name, Transform* parent) {
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
  GameObject& go = *objects_.back();
  roots_.push_back(&go);
  if (parent) go.transform().SetParent(parent, false);
  return go;
}

void Scene::OnAttached(Component& component) {
  if (!live_ || building_) return;
  if (component.gameObject().activeInHierarchy()) {
    component.awoken_ = true;
    component.Awake();
    pendingStart_.push_back(&component);
  }
}

void Scene::WakeTree(GameObject& root) {
  if (!live_ || !root.activeInHierarchy()) return;
  root.Visit(false, [&](const GameObject& go) {
    for (size_t i = 0; i < go.components().size(); ++i) {  // Awake may add components
      Component& c = *go.components()[i];
      if (c.awoken_) continue;
      c.awoken_ = true;
      c.Awake();
      pendingStart_.push_back(&c);
    }
    return true;
  });
}

void Scene::StartPending() {
  // Start may add components, which queue for the next call. Components of inactive objects wait
  // here frame after frame, so the two lists swap without allocating.
  startBatch_.clear();
  startBatch_.swap(pendingStart_);
  for (auto& ref : startBatch_) {
    Component* c = ref.get();
    if (!c || c->started_) continue;
    if (!c->isActiveAndEnabled()) {
      pendingStart_.push_back(std::move(ref));  // starts once it is active
      continue;
    }
    c->started_ = true;
    c->Start();
  }
}

GameObject* Scene::Find(std::string_view name) const {
  for (GameObject* root : roots_)
    if (GameObject* found = root->FindInChildren(name, false)) return found;
  return nullptr;
}

void Scene::Destroy(GameObject& object) {
  if (object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  pendingDestroy_.push_back(&object);
}

void Scene::Destroy(Component& component) {
  if (dynamic_cast<Transform*>(&component)) return Destroy(component.gameObject());
  pendingDestroyComponents_.push_back(&component);
}

void Scene::DestroyImmediate(GameObject& object) { DeleteTree(object); }

void Scene::DestroyImmediate(Component& component) {
  if (dynamic_cast<Transform*>(&component)) return DeleteTree(component.gameObject());
  DeleteComponent(component);
}

void Scene::FlushDestroys() {
  ++flushes_;
  // Without a share nothing waits: the clock is not read.
  const bool spread = freeShare_.count() > 0;
  const auto deadline =
      spread ? std::chrono::steady_clock::now() + freeShare_ : std::chrono::steady_clock::time_point{};
  // Destroying and freeing may queue further destroys (OnDestroy handlers, destructors): loop
  // until none are left.
  do {
    std::vector<Ref<Component>> components;
    components.swap(pendingDestroyComponents_);
    for (auto& ref : components)
      if (Component* c = ref.get()) DeleteComponent(*c);
    std::vector<Ref<GameObject>> objects;
    objects.swap(pendingDestroy_);
    for (auto& ref : objects)
      if (GameObject* go = ref.get()) DeleteTree(*go, spread);
    if (spread) {
      FreeUntil(deadline);
    } else {
      FreeDestroyed();  // what a share left before it was set to zero
    }
  } while (!pendingDestroy_.empty() || !pendingDestroyComponents_.empty());
}

void Scene::FreeDestroyed() {
  while (FreeNextComponent()) {
  }
}

void Scene::FreeUntil(std::chrono::steady_clock::time_point deadline) {
  // At least one component a call, so that any share makes progress.
  bool first = true;
  while (!unfreed_.empty()) {
    const bool overdue = unfreed_.front().flush + kMaxFreeDelay <= flushes_;
    if (!first && !overdue && std::chrono::steady_clock::now() >= deadline) return;
    FreeNextComponent();
    first = false;
  }
}

bool Scene::FreeNextComponent() {
  if (unfreed_.empty()) return false;
  Unfreed& next = unfreed_.front();
  auto& list = next.object->components_;
  // The components after the Transform in their order, then the object with its Transform. A
  // destructor may destroy further objects: nothing of the queue is held while one runs.
  if (next.freedComponents + 1 < list.size()) {
    std::unique_ptr<Component> component = std::move(list[++next.freedComponents]);
    component.reset();
    return true;
  }
  std::unique_ptr<GameObject> object = std::move(next.object);
  unfreed_.pop_front();
  object.reset();
  return true;
}

void Scene::DeleteComponent(Component& component) {
  GameObject& go = component.gameObject();
  component.OnDestroy();
  component.ReleaseOwned();
  auto& list = go.components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
  if (it != list.end()) list.erase(it);
}

void Scene::DeleteTree(GameObject& object, bool queueFree) {
  // Collect the subtree, tell every component, then unlink and free it.
  std::vector<GameObject*> doomed;
  object.Visit(true, [&](const GameObject& go) {
    doomed.push_back(const_cast<GameObject*>(&go));
    return true;
  });
  for (GameObject* go : doomed) go->pendingDestroy_ = true;
  for (GameObject* go : doomed)
    for (size_t i = go->components_.size(); i-- > 0;) {
      if (i >= go->components_.size()) continue;
      Component& c = *go->components_[i];
      c.OnDestroy();
      c.ReleaseOwned();
    }
  for (GameObject* go : doomed) go->ReleaseOwned();
  Transform& t = object.transform();
  if (t.parent_) std::erase(t.parent_->children_, &t);
  else std::erase(roots_, &object);
  t.parent_ = nullptr;
  t.InvalidateSubtree();
  object.InvalidateActive();
  std::unordered_set<GameObject*> set(doomed.begin(), doomed.end());
  std::vector<std::unique_ptr<GameObject>> freed;
  for (auto& owned : objects_)
    if (set.count(owned.get())) freed.push_back(std::move(owned));
  std::erase(objects_, nullptr);
  if (!queueFree) {
    freed.clear();  // component and object destructors clear their handles
    return;
  }
  // Gone from the scene now, as if freed: handles test destroyed, and every object of the tree is
  // inactive, so that what still lists its parts until they are freed (the render lists) passes
  // over them. Each is inactive itself, with its hierarchy state settled: the objects are freed
  // parents first, so a read must not walk up to a parent.
  for (GameObject* go : doomed) {
    go->liveness_->object = nullptr;
    for (const auto& c : go->components_) c->liveness_->object = nullptr;
    go->active_ = false;
    go->activeInHierarchy_ = false;
    go->activeStale_ = false;
  }
  for (auto& owned : freed) unfreed_.push_back({std::move(owned), flushes_});
}

void Scene::EveryUpdate(Component& owner, std::function<void()> handler) {
  Ref<Component> ref(&owner);
  owner.Own(update_.Subscribe([ref, handler = std::move(handler)](const Unit&) {
    if (Component* c = ref.get(); c && c->isActiveAndEnabled()) handler();
  }));
}

void Scene::EveryLateUpdate(Component& owner, std::function<void()> handler) {
  Ref<Component> ref(&owner);
  owner.Own(lateUpdate_.Subscribe([ref, handler = std::move(handler)](const Unit&) {
    if (Component* c = ref.get(); c && c->isActiveAndEnabled()) handler();
  }));
}

void Scene::EveryPreRender(Component& owner, std::function<void()> handler) {
  Ref<Component> ref(&owner);
  owner.Own(preRender_.Subscribe([ref, handler = std::move(handler)](const Unit&) {
    if (Component* c = ref.get(); c && c->isActiveAndEnabled()) handler();
  }));
}

// ---- Instantiate

namespace {

void Remap(const FieldType& type, void* value, const InstantiateMap& map);

void RemapRecord(const TypeInfo& info, void* object, const InstantiateMap& map) {
  info.ForEachField([&](const FieldInfo& field) { Remap(*field.type, field.access(object), map); });
}

void Remap(const FieldType& type, void* value, const InstantiateMap& map) {
  switch (type.kind) {
    case FieldKind::ObjectRef: {
      Object* target = type.getRef(value);
      if (!target) return;
      auto it = map.copies.find(target);
      if (it != map.copies.end()) type.setRef(value, it->second);
      return;
    }
    case FieldKind::Record:
      RemapRecord(*type.record, value, map);
      return;
    case FieldKind::List: {
      const FieldType& element = *type.element;
      if (element.kind != FieldKind::ObjectRef && element.kind != FieldKind::Record &&
          element.kind != FieldKind::List)
        return;
      const size_t n = type.size(value);
      for (size_t i = 0; i < n; ++i) Remap(element, type.at(value, i), map);
      return;
    }
    default:
      return;
  }
}

}  // namespace

void Scene::CopyTree(const GameObject& source, Transform* parent, InstantiateMap& map) {
  GameObject& copy = CreateGameObject(source.name(), parent);
  copy.active_ = source.activeSelf();
  copy.InvalidateActive();
  const Transform& st = source.transform();
  Transform& ct = copy.transform();
  ct.setLocalPosition(st.localPosition_);
  ct.setLocalRotation(st.localRotation_);
  ct.setLocalScale(st.localScale_);
  map.copies[&source] = &copy;
  map.copies[&st] = &ct;
  for (size_t i = 1; i < source.components().size(); ++i) {
    const Component& sc = *source.components()[i];
    const TypeInfo* type = sc.reflectedType();
    if (!type || !type->create) {
      Debug::LogWarning("Instantiate: a component of \"" + source.name() + "\" has no reflected type; not copied");
      continue;
    }
    Component& cc = copy.AddComponent(type->create());
    if (auto* sb = dynamic_cast<const Behaviour*>(&sc)) static_cast<Behaviour&>(cc).setEnabled(sb->enabled());
    map.copies[&sc] = &cc;
    map.components.emplace_back(&sc, &cc);
  }
  for (Transform* child : st.children()) CopyTree(child->gameObject(), &ct, map);
}

GameObject& Scene::Instantiate(const GameObject& source, Transform* parent) {
  InstantiateMap map;
  const bool wasBuilding = building_;
  building_ = true;
  CopyTree(source, parent, map);
  for (auto [src, dst] : map.components) {
    void* s = const_cast<Component*>(src);
    void* d = dst;
    src->reflectedType()->ForEachField([&](const FieldInfo& field) { field.type->copy(field.access(d), field.access(s)); });
  }
  for (auto [src, dst] : map.components) RemapRecord(*dst->reflectedType(), static_cast<Component*>(dst), map);
  building_ = wasBuilding;
  GameObject& root = *static_cast<GameObject*>(map.copies.at(&source));
  if (!building_) WakeTree(root);
  return root;
}

}  // namespace engine
