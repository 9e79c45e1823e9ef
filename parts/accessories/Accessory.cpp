// The accessory kinds: the base and the empty, glasses, wings, pet, cap, scarf and selector accessories.
#include "parts/accessories/Accessory.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "parts/accessories/AccessoryAvatarSelector.h"
#include "parts/accessories/AccessoryCap.h"
#include "parts/accessories/AccessoryController.h"
#include "parts/accessories/AccessoryGlasses.h"
#include "parts/accessories/AccessoryNone.h"
#include "parts/accessories/AccessoryPet.h"
#include "parts/accessories/AccessoryScarf.h"
#include "parts/accessories/AccessoryWings.h"
#include "common/Utility.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

// The placement fields are registered once here; the other kinds reach them through
// Base<Accessory>.
const TypeInfo& Accessory::StaticType() {
  static const TypeInfo t = TypeBuilder<Accessory>("Accessory")
                                .Base<engine::Behaviour>()
                                .Field("targetPointName", &Accessory::targetPointName)
                                .Field("targetPointAnchor", &Accessory::targetPointAnchor)
                                .Field("anchor", &Accessory::anchor)
                                .Build();
  return t;
}

// For kinds that register no fields of their own. The class name is turned into a string, so the
// registered name always equals the C++ name.
#define AVS_ACCESSORY_KIND(Kind)                                                                    \
  const TypeInfo& Kind::StaticType() {                                                              \
    static const TypeInfo t = TypeBuilder<Kind>(#Kind).Base<Accessory>().Build();                   \
    return t;                                                                                       \
  }
AVS_ACCESSORY_KIND(AccessoryNone)
AVS_ACCESSORY_KIND(AccessoryGlasses)
AVS_ACCESSORY_KIND(AccessoryWings)
AVS_ACCESSORY_KIND(AccessoryPet)
#undef AVS_ACCESSORY_KIND

const TypeInfo& AccessoryCap::StaticType() {
  static const TypeInfo t = TypeBuilder<AccessoryCap>("AccessoryCap")
                                .Base<Accessory>()
                                .Field("ornament", &AccessoryCap::ornament)
                                .Field("reshapeRate", &AccessoryCap::reshapeRate)
                                .Field("useRemove", &AccessoryCap::useRemove)
                                .Build();
  return t;
}

const TypeInfo& AccessoryScarf::StaticType() {
  static const TypeInfo t = TypeBuilder<AccessoryScarf>("AccessoryScarf")
                                .Base<Accessory>()
                                .Field("boneRoot", &AccessoryScarf::boneRoot)
                                .Field("scarfRoot", &AccessoryScarf::scarfRoot)
                                .Build();
  return t;
}

// index and active change at run time through Apply and SetActive, but as registered fields they
// can also be given starting values.
const TypeInfo& AccessoryAvatarSelector::StaticType() {
  static const TypeInfo t = TypeBuilder<AccessoryAvatarSelector>("AccessoryAvatarSelector")
                                .Base<Accessory>()
                                .Field("accessoryType", &AccessoryAvatarSelector::accessoryType)
                                .Field("accessories", &AccessoryAvatarSelector::accessories)
                                .Field("index", &AccessoryAvatarSelector::index)
                                .Field("active", &AccessoryAvatarSelector::active)
                                .Build();
  return t;
}

// ---- Accessory

void Accessory::ParseOptions(const std::vector<std::string>& options) {
  // Only the first option is read here. Without options the name is emptied, so that one from an
  // earlier parse does not linger.
  targetPointName = options.empty() ? std::string() : options.front();
  targetPointAnchor = anchor;
}

void Accessory::Build(engine::Transform* parent) {
  transform().SetParent(parent, false);
  // Comes after SetParent so that it acts on the transform relative to the new parent.
  Utility::SetZeroAndOne(transform());
}

void Accessory::SetActive(bool active) { gameObject().SetActive(active); }

// Gives the empty case a real object and component, so it can be handled like the other kinds. The
// scene owns the object; the reference is good only as long as that object lives.
AccessoryNone& AccessoryNone::Create(engine::Transform& root) {
  engine::GameObject& go = root.scene().CreateGameObject("none_c_0001_01", &root);
  return go.AddComponent<AccessoryNone>();
}

// ---- Cap

void AccessoryCap::Build(engine::Transform* parent) {
  Accessory::Build(parent);
  // Remembered because Apply may move the cap onto a hair ornament, and PreApply needs the way
  // back.
  orgParent_ = parent;
}

void AccessoryCap::PreApply() {
  // A negative ornament means that the cap stays on its anchor, both here and in Apply.
  if (ornament < 0) return;
  // Back onto its anchor, so that replacing the hair (and its ornament bones) leaves it alive.
  transform().SetParent(orgParent_.get(), false);
  Utility::SetZeroAndOne(transform());
}

// Second half of a pair: PreApply takes the cap off the old hair, the hair is replaced, and this
// call hangs it on the new one. With ornament 2 and only two points, the index is out of range and
// the cap stays where PreApply put it.
void AccessoryCap::Apply(AccessoryCache& cache) {
  if (ornament < 0) return;
  const auto& points = cache.hair.ornaments;
  engine::Transform* point = ornament < static_cast<int>(points.size()) ? points[size_t(ornament)].get() : nullptr;
  // No such ornament on the present hair (or a destroyed one): the cap stays on its anchor.
  if (!point) return;
  transform().SetParent(point, false);
  Utility::SetZeroAndOne(transform());
}

// ---- Scarf

void AccessoryScarf::Build(engine::Transform* parent) {
  Accessory::Build(parent);
  skin_ = gameObject().GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
  // Emptied first, so that a repeated Build does not append the names twice.
  orgBoneNames_.clear();
  orgBoneRootName_.clear();
  if (engine::SkinnedMeshRenderer* s = skin_.get()) {
    // Names are kept instead of pointers because Apply destroys the scarf's own bones and binds to
    // others of the same names. An empty slot still adds an entry, so that positions in the list
    // keep matching the mesh's bone indices.
    for (const auto& bone : s->bones) orgBoneNames_.push_back(bone ? bone->gameObject().name() : "Null");
    if (const engine::Transform* r = s->rootBone.get()) orgBoneRootName_ = r->gameObject().name();
  }
}

namespace {

engine::Transform* FindBelow(engine::Transform& root, const std::string& name) {
  engine::GameObject* found = root.gameObject().FindInChildren(name);
  return found ? &found->transform() : nullptr;
}

}  // namespace

// Binds the scarf's mesh to the skeleton of the avatar's tops. It finds the tops renderer, copies
// the scarf's bone chain onto that skeleton, destroys the scarf's own bones and then looks up each
// remembered name below the tops' root bone. While a graft exists, another call adds no second
// one, but the names are looked up again each time.
void AccessoryScarf::Apply(AccessoryCache&) {
  engine::SkinnedMeshRenderer* s = skin_.get();
  if (!s) return;
  // The avatar's root carries the accessory controller; its garment renderers are direct children.
  const AccessoryController* avatar = gameObject().GetComponentInParent<AccessoryController>(true);
  // A child of the right name but without a renderer does not end the search; the loop goes on to
  // the next child.
  engine::SkinnedMeshRenderer* tops = nullptr;
  if (avatar)
    for (engine::Transform* child : avatar->transform().children())
      if (child->gameObject().name() == "mesh_tops")
        if ((tops = child->gameObject().GetComponent<engine::SkinnedMeshRenderer>())) break;
  engine::Transform* topsRoot = tops ? tops->rootBone.get() : nullptr;
  // Leaves before anything is copied or destroyed, so the scarf keeps its own bones and a later
  // call can still bind it.
  if (!topsRoot) {
    engine::Debug::LogWarning("AccessoryScarf: \"" + gameObject().name() +
                              "\" finds no tops mesh with a root bone on its avatar; not bound");
    return;
  }
  if (!cloneRoot_) {
    const engine::Transform* chain = scarfRoot.get();
    // The place for the graft is found by the name of the chain's parent: a chain that hangs below
    // "Neck" on the scarf goes below the bone called "Neck" on the tops.
    engine::Transform* at = chain && chain->parent() ? FindBelow(*topsRoot, chain->parent()->gameObject().name()) : nullptr;
    if (!at) {
      engine::Debug::LogWarning("AccessoryScarf: \"" + gameObject().name() + "\" finds no bone to graft its chain on");
    } else {
      // The copy has to be made before the scarf's own bones are destroyed below, as the chain may
      // be among them.
      engine::GameObject& copy = scene().Instantiate(chain->gameObject(), at);
      // The lookup below goes by name, so the copied chain must answer to the original one.
      copy.setName(chain->gameObject().name());
      cloneRoot_ = &copy.transform();
    }
  }
  if (engine::Transform* own = boneRoot.get()) {
    Utility::DestroyWithSafeName(own->gameObject());
    boneRoot = nullptr;
  }
  std::vector<engine::Ref<engine::Transform>> bones;
  bones.reserve(orgBoneNames_.size());
  engine::Transform* rootBone = nullptr;
  for (const auto& name : orgBoneNames_) {
    engine::Transform* b = FindBelow(*topsRoot, name);
    // A name that is not found still adds a null entry: bone i of the mesh has to stay at position
    // i, or the skin weights would follow the wrong bones.
    bones.emplace_back(b);
    if (!rootBone && b && name == orgBoneRootName_) rootBone = b;
  }
  s->bones = std::move(bones);
  s->rootBone = rootBone;
}

void AccessoryScarf::OnDiscard(IAccessory*) {
  // The graft sits in the tops' skeleton, not below the scarf, so destroying the scarf's object
  // alone would leave it behind.
  if (engine::Transform* graft = cloneRoot_.get()) Utility::DestroyWithSafeName(graft->gameObject());
  cloneRoot_ = nullptr;
}

// ---- Selector

void AccessoryAvatarSelector::ParseOptions(const std::vector<std::string>& options) {
  Accessory::ParseOptions(options);
  for (const auto& ref : accessories)
    if (Accessory* a = ref.get()) a->ParseOptions(options);
}

// The variants get the selector's own parent and so become its siblings, not its children. That is
// why showing, hiding and discarding have to address each variant directly.
void AccessoryAvatarSelector::Build(engine::Transform* parent) {
  Accessory::Build(parent);
  for (const auto& ref : accessories)
    if (Accessory* a = ref.get()) a->Build(parent);
}

void AccessoryAvatarSelector::Apply(AccessoryCache& cache) {
  // Hidden variants are applied as well, so each is already in place when it is chosen.
  for (const auto& ref : accessories)
    if (Accessory* a = ref.get()) a->Apply(cache);
  // Must be set before SetActive, which picks the variant by index. Passing the stored flag keeps
  // a hidden selector hidden when the avatar index changes.
  index = cache.avatarIndex();
  SetActive(active);
}

// Switches all variants off and then at most one on, so two never show together. The selector's
// own object is not touched, and the wish is stored for the next Apply.
void AccessoryAvatarSelector::SetActive(bool value) {
  active = value;
  for (const auto& ref : accessories)
    if (Accessory* a = ref.get()) a->SetActive(false);
  if (accessories.empty()) return;
  // An index the selector has no variant for shows the first variant.
  const size_t shown = index >= 0 && index < static_cast<int>(accessories.size()) ? size_t(index) : 0;
  if (Accessory* a = accessories[shown].get()) a->SetActive(value);
}

void AccessoryAvatarSelector::OnDiscard(IAccessory* next) {
  for (const auto& ref : accessories)
    if (Accessory* a = ref.get()) {
      // Runs before the variant is destroyed, so that it can first remove what it has placed
      // elsewhere, as the scarf does with its graft.
      a->OnDiscard(next);
      Utility::DestroyWithSafeName(a->gameObject());
    }
}

}  // namespace avs
