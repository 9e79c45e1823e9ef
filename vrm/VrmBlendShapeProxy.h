#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/gltf/VrmExtension.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace avs {

// A VRM avatar's blend-shape groups, addressed by their preset. Values (0 .. 1) are set per group and
// reach the meshes on Apply: each bound blend shape gets the sum of value x bind weight over the
// groups that bind it (engine weights run 0 .. 100), and each material value its material's base
// value plus value x (target - base) summed over the groups ("_MainTex_ST" and the like move a
// texture's scale and offset, other properties are colours). Set and Apply allocate nothing.
class VrmBlendShapeProxy {
 public:
  // The VRM 0.x presets; the file names them in lower case ("blink_l").
  enum class Preset {
    Neutral,
    A,
    I,
    U,
    E,
    O,
    Blink,
    Joy,
    Angry,
    Sorrow,
    Fun,
    LookUp,
    LookDown,
    LookLeft,
    LookRight,
    BlinkL,
    BlinkR
  };
  static constexpr size_t kPresetCount = 17;
  // Far above what a real model binds; bounds the work and memory a hostile file can ask for.
  static constexpr size_t kMaxReaches = size_t(1) << 16;
  static constexpr std::string_view kPresetNames[kPresetCount] = {
      "neutral", "a",   "i",      "u",        "e",        "o",         "blink",   "joy",    "angry",
      "sorrow",  "fun", "lookup", "lookdown", "lookleft", "lookright", "blink_l", "blink_r"};

  VrmBlendShapeProxy() { groupOf_.fill(-1); }
  // `renderers[m]`: the renderers drawing the document's mesh m. Binds to a missing mesh or to a
  // blend shape the mesh lacks are dropped, and material values naming no material of those
  // renderers or not four numbers; a preset that several groups carry takes the first. Material
  // values reach the renderers' materials as they are now (give the renderers their own first).
  // Binds and material values reach at most kMaxReaches renderers and materials in all, counted in
  // the file's order; what lies past that is dropped.
  VrmBlendShapeProxy(const std::vector<engine::VrmExtension::BlendShapeGroup>& groups,
                     const std::vector<std::vector<engine::SkinnedMeshRenderer*>>& renderers);

  bool Has(Preset preset) const { return groupOf_[size_t(preset)] >= 0; }
  // Ignored for a preset the model lacks; non-finite values are ignored, others clamped to 0 .. 1.
  void SetValue(Preset preset, float value);
  float GetValue(Preset preset) const;
  // Writes every bound blend shape whose sum changed since the last Apply.
  void Apply();
  size_t groupCount() const { return values_.size(); }

 private:
  struct Target {
    engine::Ref<engine::SkinnedMeshRenderer> renderer;
    int index = -1;
    float sum = 0;
    float written = -1;
  };
  struct Bind {
    size_t target = 0;
    float weight = 0;
  };
  struct MaterialTarget {
    std::weak_ptr<engine::Material> material;
    std::string property;  // without "_ST" for a texture transform
    bool textureTransform = false;
    glm::vec4 base{0}, sum{0}, written{0};
  };
  struct MaterialBind {
    size_t target = 0;
    glm::vec4 delta{0};  // target value - base
  };
  std::array<int, kPresetCount> groupOf_{};
  std::vector<float> values_;
  std::vector<std::vector<Bind>> binds_;  // per group
  std::vector<std::vector<MaterialBind>> materialBinds_;  // per group
  std::vector<Target> targets_;
  std::vector<MaterialTarget> materialTargets_;
};

}  // namespace avs
