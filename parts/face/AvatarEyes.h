#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "parts/blendshapes/BlendShapeAddressBook.h"
#include "parts/blendshapes/BlendShapeBag.h"
#include "parts/blendshapes/BlendShapeProxy.h"
#include "parts/face/IHeadParts.h"

namespace avs {

// The eyes of a parts avatar, on its model: the eye meshes the eyes parts bring, the index tables of
// the eye shapes (emotions and blinks), and the brow texture and drawing layer. This is the side the
// parts assembly drives; blinking, gaze and the facial events build on it.
class AvatarEyes : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarEyes)
 public:
  // The brows' drawing layer relative to the hair ("_ZBlowLayer"): Front draws them over the hair.
  enum class BlowLayer { Front = 0, Default = 4 };

  struct Preset {
    ENGINE_RECORD(Preset)
    std::vector<engine::Ref<engine::GameObject>> meshReplaceTargets;
    std::vector<BlendShapeBag> blendShapeTargets;
    std::shared_ptr<BlendShapeAddressBook> emotions;
    std::shared_ptr<BlendShapeAddressBook> blinks;
  };
  // Materials of `skin` on the shader named `shaderName` take the brow texture and layer.
  struct Blow {
    ENGINE_RECORD(Blow)
    engine::Ref<engine::SkinnedMeshRenderer> skin;
    std::string shaderName;
  };
  struct State {
    int emotion = 0;
    float left = 0, right = 0;
    std::shared_ptr<engine::Texture2D> browTex;
    BlowLayer blowLayer = BlowLayer::Default;
  };

  Preset preset;
  std::vector<Blow> blows;
  State stationary;

  void Build(engine::GameObject& root);
  void Replace(const IHeadParts& parts);
  void UpdateBlendShapeTargets(const std::vector<BlendShapeBag>& bags);
  void ApplyBlendShape();
  void Reflesh();
  // Writes the brow texture and layer into the brow materials.
  void ApplyBrow();
  BlendShapeProxy* proxy() const { return proxy_.get(); }

 private:
  engine::Ref<engine::GameObject> root_;
  std::unique_ptr<BlendShapeProxy> proxy_;
};

}  // namespace avs
