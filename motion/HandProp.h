#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/Shader.h"

namespace avs {

// A prop held in a hand through three links (prop name + "_bone_0" under the hand bone, "_bone_1",
// "_bone_2", then the prop), placed per body type and hand scale. Every setter re-applies the
// placement. The smartphone and the microphone are the two kinds.
class HandProp : public engine::Behaviour {
 public:
  static const engine::TypeInfo& StaticType();
  struct Trans {
    ENGINE_RECORD(Trans)
    glm::vec3 position{0};
    glm::vec3 angles{0};  // Euler degrees
    float scale = 1;      // not used by the placement
  };
  struct State {
    bool isPlimo = false;
    int avatar = 0;
    bool active = false;
    float handScale = 1;
    float deviceScale = 1;
    bool isPortrait = true;
  };

  State current;
  engine::Ref<engine::Transform> bone0, bone1, bone2;

  void Build(bool isPlimo, engine::Transform* parent, const std::shared_ptr<engine::Shader>& shader);
  void SetActive(bool active);
  void SetScale(float handScale, float deviceScale);
  void SetAvatar(int avatar);
  void ForceApply() { Apply(); }

 protected:
  // The placement of the three links and the prop for the present state.
  struct Placement {
    const Trans* anchor0 = nullptr;  // null: link 0 stays
    const Trans* anchor1 = nullptr;
    const Trans* anchor2 = nullptr;
    const Trans* point = nullptr;
    float k = 1;  // scales link 2's position
  };
  virtual Placement PlacementFor(const State& state) const = 0;
  void Apply();
  // The entry for a body type; entry 0 for an index outside the list; null for an empty list.
  static const Trans* AnchorFor(const std::vector<Trans>& anchors, int avatar);
  // reference > 0 ? handScale / reference : 1.
  static float ScaleFor(float handScale, float reference);
};

}  // namespace avs
