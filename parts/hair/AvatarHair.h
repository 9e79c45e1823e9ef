#pragma once
#include "common/SkinBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "parts/face/IHeadParts.h"

namespace avs {

// The hair of a parts avatar, on its model: the hair renderer takes each hair part's mesh, and sets
// and caps reshape it (cut away where its material marks it, blend shapes pressed down).
class AvatarHair : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarHair)
 public:
  struct Reshape {
    ENGINE_RECORD(Reshape)
    bool remove = false;  // cut the hair away where its material marks it ("_Discard")
    float rate = 0;       // the weight given to every blend shape of the hair mesh
  };
  struct State {
    Reshape reshapeByCap;
    Reshape reshapeBySetup;
  };

  engine::Ref<engine::SkinnedMeshRenderer> skin;
  State current;

  void Build(engine::GameObject& root) { root_ = &root; }
  void Replace(const IHeadParts& parts, SkinBinder& binder);
  void SetCap(const Reshape& reshape);
  void Reflesh() { ApplyReshape(); }

 private:
  void ApplyReshape();
  engine::Ref<engine::GameObject> root_;
};

}  // namespace avs
