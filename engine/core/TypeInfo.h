#pragma once
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"

// Reflection: each serialisable component or record declares its fields once. The same declaration
// serves model templates, Instantiate (deep copy with reference remapping) and JSON plain records.
namespace engine {

class Component;
class GameObject;
struct TypeInfo;

enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vec2,
  Vec3,
  Vec4,
  Quat,
  Color,
  ObjectRef,
  AssetRef,
  Record,
  List,
  Double
};

// Describes one value type that a field can hold.
struct FieldType {
  FieldKind kind;
  void (*copy)(void* dst, const void* src) = nullptr;
  // Record: the record's type. ObjectRef: the target component type, null for a game object or an
  // interface.
  const TypeInfo* record = nullptr;
  // List: element type and operations.
  const FieldType* element = nullptr;
  size_t (*size)(const void* list) = nullptr;
  void (*resize)(void* list, size_t n) = nullptr;
  void* (*at)(void* list, size_t i) = nullptr;
  // ObjectRef: read the target (null when unset or destroyed), and set it from a game object or a
  // component (returns false when the object has no fitting target).
  Object* (*getRef)(const void* ref) = nullptr;
  bool (*setRef)(void* ref, Object* target) = nullptr;
  // AssetRef: read and set (set returns false for an asset of the wrong class).
  std::shared_ptr<Asset> (*getAsset)(const void* ref) = nullptr;
  bool (*setAsset)(void* ref, std::shared_ptr<Asset> asset) = nullptr;
  // Enums stored as Int.
  bool isEnum = false;
  void (*setInt)(void* field, long long value) = nullptr;
  long long (*getInt)(const void* field) = nullptr;
  // Int: the range of the stored type (an enum's underlying type); values outside are refused.
  long long minInt = 0, maxInt = 0;
};

struct FieldInfo {
  std::string name;
  const FieldType* type;
  // Address of the field inside an object (a Component* for components, the record itself otherwise).
  std::function<void*(void*)> access;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::vector<FieldInfo> fields;
  // Components only: makes a default instance.
  std::unique_ptr<Component> (*create)() = nullptr;

  // Own and inherited fields, base first.
  template <class F>
  void ForEachField(F&& f) const {
    if (base) base->ForEachField(f);
    for (const auto& field : fields) f(field);
  }
  const FieldInfo* FindField(std::string_view fieldName) const;
  bool IsA(const TypeInfo& other) const;
};

// Component types by name, for templates.
class TypeRegistry {
 public:
  static void Register(const TypeInfo& type);
  static const TypeInfo* Find(std::string_view name);
};

template <class T>
const FieldType& FieldTypeOf();

namespace detail {

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using target = T; };
template <class T> struct IsAssetPtr : std::false_type {};
template <class T> struct IsAssetPtr<std::shared_ptr<T>> : std::is_base_of<Asset, T> { using target = T; };
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type { using element = T; };
template <class T, class = void> struct HasStaticType : std::false_type {};
template <class T> struct HasStaticType<T, std::void_t<decltype(T::StaticType())>> : std::true_type {};

template <class T>
void Copy(void* dst, const void* src) { *static_cast<T*>(dst) = *static_cast<const T*>(src); }

// The T that a reference to `target` (a game object or a component) means: the object itself, or
// the first component of its game object that is a T.
template <class T>
T* FindOn(Object* target) {
  if (auto* direct = dynamic_cast<T*>(target)) return direct;
  GameObject* go = dynamic_cast<GameObject*>(target);
  if (!go)
    if (auto* component = dynamic_cast<Component*>(target)) go = &component->gameObject();
  if (!go) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) return go;
  else return go->template GetComponent<T>();
}

// The scene object whose lifetime a found target shares.
template <class T>
const Object* OwnerOf(T* found, Object* target) {
  if constexpr (std::is_base_of_v<Object, T>) return found;
  else if (auto* asObject = dynamic_cast<Object*>(found)) return asObject;
  else return target;
}

template <class I>
void SetIntRange(FieldType& t) {
  static_assert(sizeof(I) < sizeof(long long) || std::is_signed_v<I>, "integer fields fit in long long");
  t.minInt = static_cast<long long>(std::numeric_limits<I>::min());
  t.maxInt = static_cast<long long>(std::numeric_limits<I>::max());
}

template <class T>
FieldType MakeFieldType() {
  FieldType t{};
  t.copy = &Copy<T>;
  if constexpr (std::is_same_v<T, bool>) {
    t.kind = FieldKind::Bool;
  } else if constexpr (std::is_enum_v<T>) {
    t.kind = FieldKind::Int;
    t.isEnum = true;
    t.setInt = [](void* f, long long v) { *static_cast<T*>(f) = static_cast<T>(v); };
    t.getInt = [](const void* f) { return static_cast<long long>(*static_cast<const T*>(f)); };
    SetIntRange<std::underlying_type_t<T>>(t);
  } else if constexpr (std::is_integral_v<T>) {
    t.kind = FieldKind::Int;
    t.setInt = [](void* f, long long v) { *static_cast<T*>(f) = static_cast<T>(v); };
    t.getInt = [](const void* f) { return static_cast<long long>(*static_cast<const T*>(f)); };
    SetIntRange<T>(t);
  } else if constexpr (std::is_same_v<T, double>) {
    t.kind = FieldKind::Double;  // settings (time-outs, rates); scene records use float
  } else if constexpr (std::is_floating_point_v<T>) {
    static_assert(std::is_same_v<T, float>, "fields use float or double");
    t.kind = FieldKind::Float;
  } else if constexpr (std::is_same_v<T, std::string>) {
    t.kind = FieldKind::String;
  } else if constexpr (std::is_same_v<T, glm::vec2>) {
    t.kind = FieldKind::Vec2;
  } else if constexpr (std::is_same_v<T, glm::vec3>) {
    t.kind = FieldKind::Vec3;
  } else if constexpr (std::is_same_v<T, glm::vec4>) {
    t.kind = FieldKind::Vec4;
  } else if constexpr (std::is_same_v<T, glm::quat>) {
    t.kind = FieldKind::Quat;
  } else if constexpr (std::is_same_v<T, Color>) {
    t.kind = FieldKind::Color;
  } else if constexpr (IsRef<T>::value) {
    using Target = typename IsRef<T>::target;
    t.kind = FieldKind::ObjectRef;
    if constexpr (HasStaticType<Target>::value) t.record = &Target::StaticType();
    t.getRef = [](const void* r) -> Object* {
      const T& ref = *static_cast<const T*>(r);
      return ref.liveness() ? ref.liveness()->object : nullptr;
    };
    t.setRef = [](void* r, Object* target) -> bool {
      T& ref = *static_cast<T*>(r);
      if (!target) {
        ref = T();
        return true;
      }
      Target* found = FindOn<Target>(target);
      if (!found) return false;
      ref = T(OwnerOf(found, target)->liveness(), found);
      return true;
    };
  } else if constexpr (IsAssetPtr<T>::value) {
    using Target = typename IsAssetPtr<T>::target;
    t.kind = FieldKind::AssetRef;
    t.getAsset = [](const void* r) -> std::shared_ptr<Asset> { return *static_cast<const T*>(r); };
    t.setAsset = [](void* r, std::shared_ptr<Asset> a) -> bool {
      if (!a) {
        static_cast<T*>(r)->reset();
        return true;
      }
      auto typed = std::dynamic_pointer_cast<Target>(a);
      if (!typed) return false;
      *static_cast<T*>(r) = std::move(typed);
      return true;
    };
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::element;
    t.kind = FieldKind::List;
    t.element = &FieldTypeOf<E>();
    t.size = [](const void* l) { return static_cast<const T*>(l)->size(); };
    t.resize = [](void* l, size_t n) { static_cast<T*>(l)->resize(n); };
    t.at = [](void* l, size_t i) -> void* { return &(*static_cast<T*>(l))[i]; };
  } else {
    static_assert(HasStaticType<T>::value, "field type is not reflectable: give it a StaticType()");
    t.kind = FieldKind::Record;
    t.record = &T::StaticType();
  }
  return t;
}

}  // namespace detail

template <class T>
const FieldType& FieldTypeOf() {
  static const FieldType type = detail::MakeFieldType<T>();
  return type;
}

// Declares a type's fields:
//   const TypeInfo& Foo::StaticType() {
//     static const TypeInfo t = TypeBuilder<Foo>("Foo").Base<Behaviour>().Field("speed", &Foo::speed).Build();
//     return t;
//   }
template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(std::string name) { info_.name = std::move(name); }

  template <class B>
  TypeBuilder& Base() {
    info_.base = &B::StaticType();
    return *this;
  }

  template <class M>
  TypeBuilder& Field(std::string name, M C::*member) {
    info_.fields.push_back({std::move(name), &FieldTypeOf<M>(), [member](void* object) -> void* {
                              if constexpr (std::is_base_of_v<Component, C>)
                                return &(static_cast<C*>(static_cast<Component*>(object))->*member);
                              else
                                return &(static_cast<C*>(object)->*member);
                            }});
    return *this;
  }

  TypeInfo Build() {
    if constexpr (std::is_base_of_v<Component, C> && std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
      info_.create = [] { return std::unique_ptr<Component>(new C()); };
    return std::move(info_);
  }

 private:
  TypeInfo info_;
};

// Inside a component class: declares its reflected type.
#define ENGINE_COMPONENT(Class)                                  \
 public:                                                         \
  static const ::engine::TypeInfo& StaticType();                 \
  const ::engine::TypeInfo* reflectedType() const override { return &StaticType(); }

// Inside a plain record: declares its reflected type.
#define ENGINE_RECORD(Class) \
 public:                     \
  static const ::engine::TypeInfo& StaticType();

}  // namespace engine
