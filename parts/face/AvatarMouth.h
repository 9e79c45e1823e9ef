#pragma once
#include <memory>
#include <vector>

#include <string>
#include <string_view>

#include "common/AnimationCommand.h"
#include "common/EmotionType.h"
#include "common/FacialEvent.h"
#include "common/SkinBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "parts/blendshapes/BlendShapeAddressBook.h"
#include "parts/blendshapes/BlendShapeBag.h"
#include "parts/blendshapes/BlendShapeProxy.h"
#include "parts/face/FaceMeshes.h"
#include "parts/face/FacePreset.h"
#include "parts/face/IHeadParts.h"
#include "parts/materials/OverrideMaterial.h"

namespace avs {

// The mouth of a parts avatar, on its model: the mouth meshes the mouth parts bring, the index
// tables of the mouth shapes (emotions and vowels), and the eyes parts' material overrides on the
// mouth renderers, and lip sync.
//
// Two states: `stationary`, fed by the host's mouth values and by emotions, and `extra`, which a
// motion's facial event plays. While an event has stopped lip sync (CanLipSync false) only the
// motion's own commands move the mouth. The emotion's mouth shape fades out as a vowel opens
// (1 - open); "x" shows the emotion shape alone. Weights reach the meshes through the proxy,
// which the avatar's update list steps.
class AvatarMouth : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarMouth)
 public:
  struct Preset : FacePreset {
    ENGINE_RECORD(Preset)
    std::shared_ptr<BlendShapeAddressBook> emotions;
    std::shared_ptr<BlendShapeAddressBook> opens;
  };

  struct State {
    EmotionType emotion = EmotionType::Normal;
    std::string mouthKey;
    float open = 0;  // 0 closed .. 1 fully open
  };

  Preset preset;
  std::vector<OverrideMaterial> overrideMaterials;
  State stationary;
  State extra;

  void Build(engine::GameObject& root);
  bool CanLipSync() const { return canLipSync_; }
  const State& current() const { return useExtra_ ? extra : stationary; }
  // A vowel ("a" ... "o") or "x" and how far it is open (clamped to 0..1; non-finite is ignored).
  void SetMouthWeight(std::string_view key, float value);
  void SetEmotion(EmotionType emotion, EmotionSubType sub);
  void SetExtra(const AnimationCommand& command);
  void SetFacialEvent(const FacialEvent& event);
  void Replace(const IHeadParts& parts, SkinBinder& binder);
  void UpdateBlendShapeTargets(const std::vector<BlendShapeBag>& bags);
  void ApplyBlendShape() { Apply(true); }
  void OvrrideMaterials();
  BlendShapeProxy* proxy() const { return face_.proxy(); }

 private:
  void Apply(bool force);

  FaceMeshes face_;
  bool canLipSync_ = true;
  bool useExtra_ = false;
};

}  // namespace avs
