#include "view/PostEffectManager.h"

#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"

namespace avs {

namespace {

// Below this size the quarter-size stage would have no pixels: the picture passes unchanged.
constexpr int kMinBloomSize = 4;

}  // namespace

const engine::TypeInfo& PostEffectManager::StaticType() {
  static const engine::TypeInfo t =
      engine::TypeBuilder<PostEffectManager>("PostEffectManager").Base<engine::Behaviour>().Build();
  return t;
}

void PostEffectManager::Awake() { setEnabled(mat_ != nullptr); }

void PostEffectManager::SetMaterial(std::shared_ptr<engine::Material> material) {
  mat_ = std::move(material);
  setEnabled(mat_ != nullptr);
}

void PostEffectManager::OnRenderImage(engine::RenderTexture& source, engine::RenderTexture& destination) {
  if (!mat_) {
    engine::Graphics::Blit(source, destination);
  } else if (mat_->HasProperty("_Bloom")) {
    if (source.width() < kMinBloomSize || source.height() < kMinBloomSize) engine::Graphics::Blit(source, destination);
    else Bloom(source, destination);
  } else {
    engine::Graphics::Blit(source, destination, *mat_);
  }
}

void PostEffectManager::Bloom(engine::RenderTexture& source, engine::RenderTexture& destination) {
  const int w = source.width(), h = source.height();
  auto a = engine::RenderTexture::GetTemporary(w / 2, h / 2, false).value_or(nullptr);
  auto b = engine::RenderTexture::GetTemporary(w / 2, h / 2, false).value_or(nullptr);
  auto c = engine::RenderTexture::GetTemporary(w / 4, h / 4, false).value_or(nullptr);
  if (a && b && c) {
    // The combine pass reads the full-size picture as "_SourceTex"; the material holds it only for
    // this chain (the picture is a temporary of the camera).
    mat_->SetTexture("_SourceTex", std::shared_ptr<engine::Texture>(std::shared_ptr<engine::Texture>(), &source));
    engine::Graphics::Blit(source, *a, *mat_, 0);
    engine::Graphics::Blit(*a, *b, *mat_, 1);
    engine::Graphics::Blit(*b, *c, *mat_, 1);
    engine::Graphics::Blit(*c, *b, *mat_, 2);
    engine::Graphics::Blit(*b, *a, *mat_, 2);
    engine::Graphics::Blit(*a, destination, *mat_, 3);
    mat_->SetTexture("_SourceTex", nullptr);
  } else {
    engine::Graphics::Blit(source, destination);
  }
  for (auto* t : {&a, &b, &c})
    if (*t) engine::RenderTexture::ReleaseTemporary(std::move(*t));
}

}  // namespace avs
