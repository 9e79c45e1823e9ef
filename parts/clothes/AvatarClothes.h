#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "common/SkinBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/springbone/SpringBone.h"
#include "parts/face/IHeadParts.h"

namespace avs {

// The clothes of a parts avatar, on its model: the garment renderers each clothes part is copied
// onto, whether the one-piece set or the separate garments show, the animator-avatar index the
// garment needs, and the bust-scale presets.
class AvatarClothes : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarClothes)
 public:
  struct Skin {
    ENGINE_RECORD(Skin)
    engine::Ref<engine::SkinnedMeshRenderer> setup, tops, bottoms, body, socks, shoes;
  };
  struct Busts {
    ENGINE_RECORD(Busts)
    struct ScalePreset {
      ENGINE_RECORD(ScalePreset)
      std::string key;
      glm::vec3 scale{1};
      bool useBones = false;
    };
    engine::Ref<engine::Transform> left, right;
    std::vector<engine::Ref<engine::SpringBone>> bones;
    std::vector<ScalePreset> presets;
  };
  struct State {
    std::string bustPresetKey = "f_Medium";
    bool useSetup = true;
    int avatar = 0;
  };

  Skin skin;
  Busts busts;
  State current;

  void Build(engine::GameObject& root);
  void Replace(const IHeadParts& parts, SkinBinder& binder);
  void SetBustScale(const std::string& key);
  void Reflesh();
  const std::vector<Busts::ScalePreset>& defaultBustPresets() const { return defaultBustPresets_; }

 private:
  engine::Ref<engine::GameObject> root_;
  std::vector<Busts::ScalePreset> defaultBustPresets_;
};

}  // namespace avs
