#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Asset.h"
#include "engine/math/Color.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

struct ResolvedMaterial;

// A shader plus named values: floats, colours, vectors, textures (each with a UV offset and scale),
// keywords, tags and a render queue. Shared between renderers ("shared materials"); a renderer's own
// copy is made with Clone (see Renderer::materials). Reading a property the material has not set
// gives the shader's declared default, else zero (black, no texture).
class Material : public Asset {
 public:
  const char* kind() const override { return "Material"; }

  // A material on "Standard".
  Material();
  explicit Material(std::shared_ptr<Shader> shader);
  ~Material() override;
  // A copy with the same shader, values, keywords, tags and queue (textures shared).
  std::shared_ptr<Material> Clone() const;

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  // Null means "Standard". The explicit render queue, if any, is kept.
  void setShader(std::shared_ptr<Shader> shader);

  // The explicit queue, or the shader's when none was set (-1).
  int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue; }
  void setRenderQueue(int queue) { renderQueue_ = queue < 0 ? -1 : queue; Touch(); }

  float GetFloat(std::string_view property) const;
  void SetFloat(std::string_view property, float value);
  Color GetColor(std::string_view property) const;
  void SetColor(std::string_view property, const Color& value);
  glm::vec4 GetVector(std::string_view property) const;
  void SetVector(std::string_view property, const glm::vec4& value);
  std::shared_ptr<Texture> GetTexture(std::string_view property) const;
  // Null sets the property to "no texture" (sampled as white).
  void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
  glm::vec2 GetTextureOffset(std::string_view property) const;
  void SetTextureOffset(std::string_view property, const glm::vec2& offset);
  glm::vec2 GetTextureScale(std::string_view property) const;  // (1, 1) unless set
  void SetTextureScale(std::string_view property, const glm::vec2& scale);
  // Set on the material or declared by its shader.
  bool HasProperty(std::string_view property) const;

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::vector<std::string>& keywords() const { return keywords_; }

  // Sets the render state of a VRM 0.x MToon blend mode: 0 opaque, 1 cutout, 2 transparent
  // ("_BlendMode", the "RenderType" tag, "_SrcBlend", "_DstBlend", "_ZWrite", the keywords
  // _ALPHATEST_ON / _ALPHABLEND_ON / _ALPHAPREMULTIPLY_ON and the render queue 2000 / 2450 / 3000).
  // Any other mode changes nothing and returns false.
  bool SetBlendMode(int mode);

  // Tags such as "RenderType" ("Opaque", "TransparentCutout", "Transparent").
  void SetOverrideTag(std::string_view tag, std::string_view value);
  std::string GetTag(std::string_view tag, std::string_view defaultValue = {}) const;

  // What the material itself holds (for writers and copies).
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, glm::vec4, std::less<>>& vectors() const { return vectors_; }
  const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const { return textures_; }
  const std::map<std::string, glm::vec4, std::less<>>& textureTransforms() const { return texST_; }  // scale xy, offset zw
  const std::map<std::string, std::string, std::less<>>& tags() const { return tags_; }
  int explicitRenderQueue() const { return renderQueue_; }

  // Changes with every edit; the backend re-reads the values when it moves.
  uint64_t version() const { return version_; }
  // Backend: values resolved for the GPU program, re-read when the material changed.
  const ResolvedMaterial& Resolved() const;

 private:
  void Touch() { ++version_; }
  glm::vec4& TexST(std::string_view property);

  std::shared_ptr<Shader> shader_;
  int renderQueue_ = -1;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, glm::vec4, std::less<>> vectors_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  std::map<std::string, glm::vec4, std::less<>> texST_;
  std::map<std::string, std::string, std::less<>> tags_;
  std::vector<std::string> keywords_;
  uint64_t version_ = 1;
  mutable uint64_t resolvedVersion_ = 0;
  mutable const Shader* resolvedShader_ = nullptr;
  mutable std::unique_ptr<ResolvedMaterial> resolved_;
};

}  // namespace engine
