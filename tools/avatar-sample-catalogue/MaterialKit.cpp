/*
 * Creates the avatar's materials, a new one per call, by choosing a shader by name and setting its
 * starting properties. Each method goes through Make for the common, opaque setup and then adds
 * what its own shader needs. See-through kinds finish with Transparent, which overwrites part of
 * that setup and so must run after Make.
 */
#include "tools/avatar-sample-catalogue/MaterialKit.h"

#include "engine/render/ShaderRegistry.h"

namespace avs {

namespace {

std::shared_ptr<engine::Material> Make(const char* shader, std::string name, std::shared_ptr<engine::Texture2D> texture) {
  auto m = std::make_shared<engine::Material>(engine::ShaderRegistry::Get(shader));
  m->name = std::move(name);
  m->SetColor("_Color", engine::Color::White());
  // Lens passes no texture, and _MainTex is then left unset.
  if (texture) m->SetTexture("_MainTex", std::move(texture));
  m->SetOverrideTag("RenderType", "Opaque");
  return m;
}

// Replaces the Opaque tag set by Make, turns depth writing off and gives the material a later
// render queue. The tag, blend factors and queue belong together, so change them as a set.
void Transparent(engine::Material& m) {
  m.SetOverrideTag("RenderType", "Transparent");
  m.SetFloat("_SrcBlend", 5);
  m.SetFloat("_DstBlend", 10);
  m.SetFloat("_ZWrite", 0);
  m.setRenderQueue(3000);
}

}  // namespace

std::shared_ptr<engine::Material> MaterialKit::Skin(std::string name, std::shared_ptr<engine::Texture2D> texture) {
  auto m = Make("Avatar/Skin", std::move(name), std::move(texture));
  m->SetColor("_SkinColor", engine::Color::White());
  m->SetColor("_SkinBlendColor", engine::Color::White());
  return m;
}

std::shared_ptr<engine::Material> MaterialKit::Hair(std::string name, std::shared_ptr<engine::Texture2D> texture) {
  auto m = Make("Avatar/Hair", std::move(name), std::move(texture));
  m->SetColor("_HairBlendColor", engine::Color::White());
  m->SetFloat("_Discard", 0);
  return m;
}

std::shared_ptr<engine::Material> MaterialKit::HairBlow(std::string name, std::shared_ptr<engine::Texture2D> texture) {
  auto m = Make("Avatar/HairBlow Transparent", std::move(name), std::move(texture));
  m->SetColor("_HairBlendColor", engine::Color::White());
  Transparent(*m);
  return m;
}

std::shared_ptr<engine::Material> MaterialKit::Costume(std::string name, std::shared_ptr<engine::Texture2D> texture) {
  return Make("Avatar/Costume", std::move(name), std::move(texture));
}

std::shared_ptr<engine::Material> MaterialKit::Eye(std::string name, std::shared_ptr<engine::Texture2D> texture) {
  return Make("Avatar/Eye", std::move(name), std::move(texture));
}

std::shared_ptr<engine::Material> MaterialKit::Lens(std::string name, const engine::Color& tint) {
  auto m = Make("Avatar/lens Transparent", std::move(name), nullptr);
  // Takes the place of the white that Make has set, since the tint is the lens's only source of
  // colour here.
  m->SetColor("_Color", tint);
  Transparent(*m);
  return m;
}

}  // namespace avs
