/*
 * Gives the content tests a behaviour and a data record whose field tables tie each member to its
 * name in JSON. The tables are built once, on the first call of StaticType, and the same object is
 * returned from then on. RegisterTestTypes must run before a reader meets "TestLink" or
 * "TestPalette" by name; LinkPoint is not registered there, as it is reached through the points
 * field of TestLink.
 */
#pragma once
// A component and a data asset that use every kind of reference a template can hold.
#include <memory>
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine::test {

enum class LinkMode { None = 0, Follow = 1, Aim = 2 };

struct LinkPoint {
  ENGINE_RECORD(LinkPoint)
  std::string label;
  // Sits inside a list element, so its faults are reported with a path such as points[0].at.
  Ref<Transform> at;
};

class TestLink : public Behaviour {
  ENGINE_COMPONENT(TestLink)
 public:
  LinkMode mode = LinkMode::None;
  float speed = 1;
  // A Ref points at an object of the same tree and must follow the copy when a prefab is
  // instantiated; the shared_ptr members below hold assets.
  Ref<Transform> target;
  Ref<SkinnedMeshRenderer> skin;
  std::shared_ptr<Material> material;
  std::shared_ptr<DataAsset> data;
  std::vector<LinkPoint> points;
};

struct TestPalette : DataAsset {
  ENGINE_RECORD(TestPalette)
  const TypeInfo* recordType() const override { return &StaticType(); }
  std::string primary;
  std::vector<Color> colors;
  std::shared_ptr<DataAsset> fallback;
  std::vector<std::shared_ptr<DataAsset>> layers;
  int depth = 0;
};

inline const TypeInfo& LinkPoint::StaticType() {
  static const TypeInfo t =
      TypeBuilder<LinkPoint>("LinkPoint").Field("label", &LinkPoint::label).Field("at", &LinkPoint::at).Build();
  return t;
}

inline const TypeInfo& TestLink::StaticType() {
  static const TypeInfo t = TypeBuilder<TestLink>("TestLink")
                                .Base<Behaviour>()
                                .Field("mode", &TestLink::mode)
                                .Field("speed", &TestLink::speed)
                                .Field("target", &TestLink::target)
                                .Field("skin", &TestLink::skin)
                                .Field("material", &TestLink::material)
                                .Field("data", &TestLink::data)
                                .Field("points", &TestLink::points)
                                .Build();
  return t;
}

inline const TypeInfo& TestPalette::StaticType() {
  // Keep fallback, layers and depth in this order: the reading-order test expects their references
  // and faults in it.
  static const TypeInfo t = TypeBuilder<TestPalette>("TestPalette")
                                .Field("primary", &TestPalette::primary)
                                .Field("colors", &TestPalette::colors)
                                .Field("fallback", &TestPalette::fallback)
                                .Field("layers", &TestPalette::layers)
                                .Field("depth", &TestPalette::depth)
                                .Build();
  return t;
}

// Each Fixture and both DataAsset tests call this, so registering the same types again in one
// process must do no harm.
inline void RegisterTestTypes() {
  TypeRegistry::Register(TestLink::StaticType());
  DataAssetRegistry::Register<TestPalette>();
}

}  // namespace engine::test
