#include "checker/MockBackground.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/ShaderRegistry.h"
#include "engine/render/Texture2D.h"

namespace avs {

namespace {

// The built-in pictures: a sky, a tiled room wall and a stage, each wide enough for any screen.
std::shared_ptr<engine::Texture2D> Picture(int index) {
  constexpr int w = 384, h = 128;
  auto texture = std::make_shared<engine::Texture2D>();
  texture->image.Resize(w, h);
  texture->wrap = engine::TextureWrap::Clamp;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float v = static_cast<float>(y) / (h - 1);  // 0 at the top
      float r, g, b;
      if (index == 0) {  // sky: deep blue above, pale at the horizon
        r = 0.25f + 0.6f * v, g = 0.45f + 0.45f * v, b = 0.85f + 0.1f * v;
      } else if (index == 1) {  // wall tiles
        const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
        r = dark ? 0.72f : 0.86f, g = dark ? 0.66f : 0.8f, b = dark ? 0.58f : 0.7f;
      } else {  // stage: magenta light falling off into dark purple, a floor line
        const float d = std::fabs(static_cast<float>(x) / (w - 1) - 0.5f) * 2;
        r = 0.6f * (1 - d) + 0.1f, g = 0.05f, b = 0.3f * (1 - v) + 0.15f;
        if (y > h * 3 / 4) r *= 0.4f, g = 0.02f, b *= 0.4f;
      }
      uint8_t* p = texture->image.At(x, y);
      p[0] = static_cast<uint8_t>(r * 255), p[1] = static_cast<uint8_t>(g * 255), p[2] = static_cast<uint8_t>(b * 255);
      p[3] = 255;
    }
  return texture;
}

}  // namespace

void MockBackground::Show(engine::Camera& camera, int index) {
  if (index < 0 || index >= kPictureCount) return;
  if (pictures_.empty())
    for (int i = 0; i < kPictureCount; ++i) pictures_.push_back(Picture(i));
  engine::GameObject& go = gameObject();
  if (!material_) {
    material_ = std::make_shared<engine::Material>(engine::ShaderRegistry::Get("Unlit"));
    material_->SetColor("_Color", {1, 1, 1, 1});
    go.AddComponent<engine::MeshRenderer>().sharedMaterials = {material_};
  }
  material_->SetTexture("_MainTex", pictures_[static_cast<size_t>(index)]);
  // Far behind the avatars, filling the view's height and a wide screen's width.
  constexpr float distance = 30;
  const float height = 2.2f * distance * std::tan(camera.fieldOfView * 0.5f * 3.14159265f / 180);
  auto* filter = go.GetComponent<engine::MeshFilter>();
  if (!filter) filter = &go.AddComponent<engine::MeshFilter>();
  filter->sharedMesh = engine::primitives::Quad(height * 3, height);
  go.transform().SetParent(&camera.transform(), false);
  go.transform().setLocalPosition({0, 0, distance});
  go.transform().setLocalEulerAngles({0, 0, 0});
  go.SetActive(true);
  shown_ = index;
}

void MockBackground::Hide() {
  gameObject().SetActive(false);
  shown_ = -1;
}

}  // namespace avs
