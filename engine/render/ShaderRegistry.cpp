/*
 * Keeps the process's shader records in one list, searched from front to back by exact name. The
 * list fills itself with the built-in records on first use, whichever method comes first, so no
 * set-up call is needed. Register keeps names unique by replacing a record of the same name.
 */
#include "engine/render/ShaderRegistry.h"

namespace engine {

namespace {

std::vector<std::shared_ptr<Shader>> BuiltIns() {
  std::vector<std::shared_ptr<Shader>> s;
  auto add = [&](const char* name, ShaderProgram program, int queue, std::vector<std::string> tints = {}) {
    s.push_back(std::make_shared<Shader>(name, program, queue, std::move(tints)));
    // Returns the shared record, so that changes made through it also reach the list.
    return s.back();
  };
  add("Standard", ShaderProgram::Standard, 2000);
  add("Unlit", ShaderProgram::Unlit, 2000);
  add("VRM/MToon", ShaderProgram::MToon, 2000);
  add("VRM/UnlitTransparent", ShaderProgram::UnlitTransparent, 3000);
  add("Avatar/Skin", ShaderProgram::Standard, 2000, {"_SkinColor", "_SkinBlendColor"});
  auto hair = add("Avatar/Hair", ShaderProgram::Standard, 2000, {"_HairBlendColor"});
  hair->discardByMainAlpha = true;
  // The Standard program does not declare this float, so it is added for hair alone; 0 leaves the
  // cut-away off.
  hair->properties.floats["_Discard"] = 0;
  add("Avatar/HairBlow Transparent", ShaderProgram::UnlitTransparent, 3000, {"_HairBlendColor"});
  add("Avatar/Costume", ShaderProgram::Standard, 2000);
  add("Avatar/Eye", ShaderProgram::Unlit, 2000);
  add("Avatar/lens Transparent", ShaderProgram::UnlitTransparent, 3000);
  add("Hidden/Bloom", ShaderProgram::ImageBloom, 5000);
  add("Hidden/CircleOut", ShaderProgram::ImageCircleOut, 5000);
  return s;
}

std::vector<std::shared_ptr<Shader>>& Records() {
  static std::vector<std::shared_ptr<Shader>> records = BuiltIns();
  return records;
}

}  // namespace

void ShaderRegistry::Register(std::shared_ptr<Shader> shader) {
  if (!shader) return;
  for (auto& r : Records())
    if (r->name == shader->name) {
      // The new record takes the old one's position. Whoever already holds the old pointer keeps
      // the old record.
      r = std::move(shader);
      return;
    }
  Records().push_back(std::move(shader));
}

std::shared_ptr<Shader> ShaderRegistry::Find(std::string_view name) {
  for (const auto& r : Records())
    if (r->name == name) return r;
  return nullptr;
}

std::shared_ptr<Shader> ShaderRegistry::Get(std::string_view name) {
  auto found = Find(name);
  // The fallback is looked up by name too, so registering another "Standard" changes it.
  return found ? found : Standard();
}

std::shared_ptr<Shader> ShaderRegistry::Standard() { return Find("Standard"); }

const std::vector<std::shared_ptr<Shader>>& ShaderRegistry::All() { return Records(); }

}  // namespace engine
