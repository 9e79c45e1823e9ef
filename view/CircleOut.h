#pragma once
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Color.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/Material.h"

namespace engine {
class Camera;
}

namespace avs {

// The background colour and the circular cut-out of the main camera's picture (SetBackground).
// While shown, everything outside a centred circle of `radius` (1 touches the nearer edges of the
// picture) becomes `color`; hidden, the component is disabled and the picture passes unchanged. It draws through its own
// material instance, so no shared material asset is ever changed.
class CircleOut : public engine::ImageEffect {
  ENGINE_COMPONENT(CircleOut)
 public:
  CircleOut();

  // "background colour,mode,radius,mask colour": e.g. "#FFFFFF00,cutout,0.8,#00000000". The
  // cut-out is shown exactly when the mode is "cutout"; colour codes are HTML colours with or
  // without "#" (an unreadable one is white). Fewer than four fields or a radius that is not a
  // number change nothing and fail.
  engine::Result<void> Parse(std::string_view command, engine::Camera& camera);
  // Shows or hides the cut-out; colour and radius are set in both cases.
  void SetCircle(bool active, const engine::Color& color, float radius);

  bool active() const { return active_; }
  const engine::Material& mat() const { return mat_; }

  void Awake() override;
  void OnRenderImage(engine::RenderTexture& source, engine::RenderTexture& destination) override;

 private:
  engine::Material mat_;
  bool active_ = false;
};

}  // namespace avs
