#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "parts/blendshapes/BlendShapeAddressBook.h"
#include "parts/blendshapes/BlendShapeBag.h"
#include "parts/blendshapes/BlendShapeProxy.h"
#include "parts/face/IHeadParts.h"
#include "parts/materials/OverrideMaterial.h"

namespace avs {

// The mouth of a parts avatar, on its model: the mouth meshes the mouth parts bring, the index
// tables of the mouth shapes (emotions and vowels), and the eyes parts' material overrides on the
// mouth renderers. This is the side the parts assembly drives; lip sync builds on it.
class AvatarMouth : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarMouth)
 public:
  struct Preset {
    ENGINE_RECORD(Preset)
    std::vector<engine::Ref<engine::GameObject>> meshReplaceTargets;
    std::vector<BlendShapeBag> blendShapeTargets;
    std::shared_ptr<BlendShapeAddressBook> emotions;
    std::shared_ptr<BlendShapeAddressBook> opens;
  };

  Preset preset;
  std::vector<OverrideMaterial> overrideMaterials;

  void Build(engine::GameObject& root);
  void Replace(const IHeadParts& parts);
  void UpdateBlendShapeTargets(const std::vector<BlendShapeBag>& bags);
  void ApplyBlendShape();
  void OvrrideMaterials();
  BlendShapeProxy* proxy() const { return proxy_.get(); }

 private:
  engine::Ref<engine::GameObject> root_;
  std::unique_ptr<BlendShapeProxy> proxy_;
};

}  // namespace avs
