#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/Material.h"

namespace avs {

// A material an eyes part puts on a face renderer: slot `index` of the renderer whose object is
// named `name` takes `material`. Applied by the head and by the mouth.
struct OverrideMaterial {
  ENGINE_RECORD(OverrideMaterial)
  std::string name;
  int index = 0;
  std::shared_ptr<engine::Material> material;

  // Each override replaces the shared material at its slot of the first skinned mesh below
  // `targets` whose object has its name. Overrides whose renderer or slot does not exist are skipped.
  static void ApplyAll(const std::vector<OverrideMaterial>& overrides,
                       const std::vector<engine::Ref<engine::GameObject>>& targets);
};

}  // namespace avs
