#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/SkinBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "parts/blendshapes/BlendShapeAddressBook.h"
#include "parts/blendshapes/BlendShapeBag.h"
#include "parts/blendshapes/BlendShapeMixture.h"
#include "parts/blendshapes/BlendShapeProxy.h"
#include "parts/face/FaceMeshes.h"
#include "parts/face/FacePreset.h"
#include "parts/face/IHeadParts.h"
#include "parts/materials/OverrideMaterial.h"
#include "parts/materials/OverrideTexture.h"

namespace avs {

// The head of a parts avatar, on its model: the face meshes, the face shape (eased in through its
// blend-shape proxy), the nose and face-paint textures of the face material, and the eyes parts'
// material overrides on the face renderers.
class AvatarHead : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarHead)
 public:
  struct Preset : FacePreset {
    ENGINE_RECORD(Preset)
    // The face-shape controls.
    std::shared_ptr<BlendShapeAddressBook> heads;
  };
  // Where a texture goes: material slot `index` of `skin` (its own copy).
  struct TextureReplacer {
    ENGINE_RECORD(TextureReplacer)
    engine::Ref<engine::SkinnedMeshRenderer> skin;
    int index = 0;
  };
  // What the head parts set; absent until a part sets it.
  struct State {
    std::optional<BlendShapeMixture> mixture;
    std::optional<OverrideTexture> noseTex;
    std::optional<OverrideTexture> facePaintSub;
    std::optional<std::string> boneScalePresetPostfix;
  };

  Preset preset;
  std::vector<engine::Ref<engine::SkinnedMeshRenderer>> coloredRenderers;  // authored; not read
  std::vector<TextureReplacer> nose;
  std::vector<TextureReplacer> facePaint;
  State current;
  std::vector<OverrideMaterial> overrideMaterials;

  void Build(engine::GameObject& root);
  void Replace(const IHeadParts& parts, SkinBinder& binder);
  void UpdateBlendShapeTargets(const std::vector<BlendShapeBag>& bags);
  void ApplyBlendShape();
  void OvrrideMaterials();
  void Reflesh();
  BlendShapeProxy* proxy() const { return face_.proxy(); }

 private:
  FaceMeshes face_;
  std::set<std::string> reportedTargets_;
};

}  // namespace avs
