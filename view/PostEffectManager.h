#pragma once
#include <memory>

#include "engine/core/TypeInfo.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/Material.h"

namespace avs {

// The optional full-screen effect of the main camera (gift crackers set it). Enabled exactly while
// it has a material. Each frame the camera's picture passes through it: a material with "_Bloom"
// runs the bloom chain (a bright pass and blur at half and quarter size, added back onto the
// picture); any other material draws the picture through itself.
class PostEffectManager : public engine::ImageEffect {
  ENGINE_COMPONENT(PostEffectManager)
 public:
  // Keeps `material` (null allowed) and enables the component exactly when it is set.
  void SetMaterial(std::shared_ptr<engine::Material> material);
  const std::shared_ptr<engine::Material>& mat() const { return mat_; }

  void Awake() override;
  void OnRenderImage(engine::RenderTexture& source, engine::RenderTexture& destination) override;

 private:
  void Bloom(engine::RenderTexture& source, engine::RenderTexture& destination);

  std::shared_ptr<engine::Material> mat_;
};

}  // namespace avs
