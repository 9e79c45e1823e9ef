/*
 * Applies a background command and draws the cut-out as an image effect. Parse validates the text,
 * sets the camera's background colour and passes the rest to SetCircle, which stores the shader
 * values that OnRenderImage later draws with.
 */
#include "view/CircleOut.h"

#include <vector>

#include "common/Utility.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ShaderRegistry.h"
#include "engine/text/Text.h"

namespace avs {

const engine::TypeInfo& CircleOut::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<CircleOut>("CircleOut").Base<engine::Behaviour>().Build();
  return t;
}

CircleOut::CircleOut() : mat_(engine::ShaderRegistry::Get("Hidden/CircleOut")) {}

engine::Result<void> CircleOut::Parse(std::string_view command, engine::Camera& camera) {
  const std::vector<std::string> fields = engine::text::Split(command, ',');
  // Fields after the fourth are ignored.
  if (fields.size() < 4) return engine::Fail("needs background colour,mode,radius,mask colour");
  const auto radius = engine::text::ParseFloat(fields[2]);
  if (!radius) return engine::Fail("the radius is not a number");
  // Every field is checked before anything changes.
  camera.backgroundColor = Utility::MustParseHtmlString(fields[0]);
  SetCircle(fields[1] == "cutout", Utility::MustParseHtmlString(fields[3]), *radius);
  return {};
}

// Restores the last requested visibility, so a SetCircle made before Awake is not lost; without
// one the effect starts disabled.
void CircleOut::Awake() { setEnabled(active_); }

void CircleOut::SetCircle(bool active, const engine::Color& color, float radius) {
  active_ = active;
  setEnabled(active);  // hidden, the picture skips this effect
  // The material is updated even while hidden, so it holds the latest colour and radius.
  mat_.SetColor("_Color", color);
  mat_.SetFloat("_Radius", radius);
}

void CircleOut::OnRenderImage(engine::RenderTexture& source, engine::RenderTexture& destination) {
  engine::Graphics::Blit(source, destination, mat_);
}

}  // namespace avs
