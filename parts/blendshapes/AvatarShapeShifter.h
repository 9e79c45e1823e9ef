#pragma once
#include <string>
#include <vector>

#include "common/IFacialExpression.h"
#include "common/IFrameStep.h"
#include "common/SkinBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "parts/blendshapes/BlendShapeAddressBook.h"
#include "parts/clothes/AvatarClothes.h"
#include "parts/face/AvatarEyes.h"
#include "parts/face/AvatarHead.h"
#include "parts/face/AvatarMouth.h"
#include "parts/face/IHeadParts.h"
#include "parts/hair/AvatarHair.h"
#include "parts/materials/AvatarPalette.h"
#include "parts/materials/ColorProxy.h"

namespace avs {

class AccessoryController;

// On a parts avatar's model: the hub for every part with an IHeadParts component. It hands each part
// to the avatar's head, eyes, mouth, clothes and hair in a fixed order, maps the part's blend-shape
// indices onto the avatar's named addresses, refreshes blend shapes and materials around every part
// update, and is the avatar's face. Its frame step ticks the blend-shape proxies of the head, the
// eyes and the mouth, in that order.
class AvatarShapeShifter : public engine::Behaviour, public IFacialExpression, public IFrameStep {
  ENGINE_COMPONENT(AvatarShapeShifter)
 public:
  // The model root (this object when unset) and the face components, set in the template.
  engine::Ref<engine::GameObject> root;
  engine::Ref<AvatarHead> head;
  engine::Ref<AvatarEyes> eyes;
  engine::Ref<AvatarMouth> mouth;
  engine::Ref<AvatarPalette> palette;
  engine::Ref<AvatarClothes> clothes;
  engine::Ref<AvatarHair> hair;

  // Builds head, eyes, mouth, palette, hair and clothes, in this order. False (logged) when the
  // template lacks one of them; the shape shifter then does nothing.
  bool Build();
  bool built() const { return built_; }
  engine::GameObject& modelRoot() const;

  void ReplaceParts(const IHeadParts& parts);
  // Before each part of an update: the hair forgets the cap's reshape, and the skinned meshes the
  // parts bring are bound to the avatar's bones only after the last part.
  void OnPreUpdateParts(const engine::GameObject& parts);
  // Once after the last part: the meshes are bound, the worn cap (if any) reshapes the hair; then
  // everything refreshes.
  void OnUpdateParts(const AccessoryController* accessories);

  void SetBustScale(const std::string& key);
  void SetColor(PartsType partsType, const ColorProxy& color);

  void SetBlink(float left, float right) override;
  void SetMouthWeight(std::string_view key, float value) override;
  void SetEmotion(EmotionType emotion, EmotionSubType sub) override;
  void SetExtra(const AnimationCommand& command) override;
  void SetFacialEvent(const FacialEvent& event) override;
  void SetGaze(bool active) override;
  // `iterations` times: every active spring bone below this object prepares, then every one advances.
  void ForceDynamics(int iterations, float time) override;

  void Step(float dt) override;

  // The bags of the head, the eyes and the mouth, in that order.
  std::vector<BlendShapeBag> GetBlendShapeBags() const;

  // Each bag of `targets` takes the tuples of the bag of `bags` on the renderer of the same object
  // name (a face part replacing the face's blend shapes); unmatched targets keep theirs.
  static void TakeTuples(const std::vector<BlendShapeBag>& bags, std::vector<BlendShapeBag>& targets);
  // The avatar's bags `targets` take, for each bag of the part's `bags` whose renderer has the same
  // object name, one tuple per key of `books` (book order, then address order): the part bag's first
  // tuple with that key, or an empty tuple (logged) when it has none. Unmatched avatar bags keep
  // their tuples. Returns whether any bag changed.
  static bool UpdateBlendShapeTargets(const std::vector<const BlendShapeAddressBook*>& books,
                                      const std::vector<BlendShapeBag>& bags, std::vector<BlendShapeBag>& targets);

 private:
  SkinBinder binder_;
  bool built_ = false;
};

}  // namespace avs
