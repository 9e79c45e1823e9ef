#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "parts/body/BoneScaleVariant.h"

namespace avs {

// Applies body-scale presets to one avatar: a preset name from the host, combined with the neck
// variant postfix of the current head. Each change re-applies from scratch: the bones the last
// preset scaled and the catalogue's normalised bones go back to (1, 1, 1), then the matching setting
// scales its bones. Spring bones are paused during the change.
class BoneScaleController {
 public:
  struct State {
    std::optional<std::string> presetName;
    std::optional<std::string> postfix;
    // Empty without a preset; the preset itself when it already has more than two "_" pieces or
    // when there is no postfix; otherwise preset + postfix ("f_Small" + "_LongNeck").
    std::string ModifiedPresetName() const;
  };

  // `variant` may be null (no presets: applying only normalises nothing and scales nothing).
  BoneScaleController(engine::GameObject& root, std::shared_ptr<const BoneScaleVariant> variant);

  void SetBoneScale(std::string_view presetName);
  void SetPostfix(std::string_view postfix);
  const State& current() const { return current_; }
  // The bones the current preset scaled.
  const std::vector<engine::Ref<engine::Transform>>& cache() const { return cache_; }

 private:
  void Apply();

  engine::Ref<engine::GameObject> root_;
  std::shared_ptr<const BoneScaleVariant> variant_;
  std::vector<engine::Ref<engine::Transform>> cache_;
  State current_;
};

}  // namespace avs
