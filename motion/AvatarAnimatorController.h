#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/AnimationClipOverrider.h"
#include "common/AvatarStatus.h"
#include "common/IFrameStep.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/rx/Subject.h"
#include "motion/AdhocTrigger.h"
#include "motion/AvatarPersonaVariant.h"
#include "motion/AvatarPlayVariant.h"

namespace avs {

// Chooses what the avatar's animator plays: every base controller of the play assets wrapped in an
// override controller, switched by play mode and gender, with clips replaced by the persona, the
// worn clothes (which win) and the photo booth's pose, without restarting the playing state.
class AvatarAnimatorController : public engine::Behaviour, public IFrameStep {
  ENGINE_COMPONENT(AvatarAnimatorController)
 public:
  using Status = AvatarStatus::AnimStatus;
  using ClipMap = std::vector<std::pair<std::string, std::shared_ptr<engine::AnimationClip>>>;
  struct Cache {
    std::vector<std::pair<const engine::AnimatorController*, std::shared_ptr<engine::AnimatorOverrideController>>> proxyControllers;
    std::map<std::string, std::vector<AnimationClipOverridePair>> proxyOverriders;
    std::shared_ptr<const AnimationClipOverrideProxyBook> personas;
  };
  struct State {
    const engine::AnimatorController* runtimes = nullptr;
    std::shared_ptr<engine::AnimatorOverrideController> overrides;
    std::string persona;
    engine::Ref<AnimationClipOverrider> clothes;
    ClipMap clothesReplacer, personaReplacer;
  };

  // The humanoid maps of the body types (set in the template), by body-type index.
  std::vector<std::shared_ptr<engine::HumanoidBoneMap>> avatars;
  engine::Ref<engine::Animator> animator;
  Cache cache;
  Status status;
  State current;

  void PreBuild() {}
  // Finds the animator here; one without a controller gets `initController`.
  void Build(std::shared_ptr<engine::AnimatorController> initController);
  void SetStatus(const Status& status);
  void LazyBuildPlay(const AvatarPlayVariant& play);
  void LazyBuildPersona(const AvatarPersonaVariant& persona);
  // Ignored while the persona is fixed.
  void UpdatePersona(std::string_view presetName);
  void UpdateClothes(AnimationClipOverrider* replacer);
  // The humanoid map of body type `avatar`; an index outside the list keeps the present one.
  void SetAvatar(int avatar);
  // Switches to the override of a base controller of the play assets; a controller they do not
  // list is not switched to, and nothing is announced.
  void SetCurrentController(const engine::AnimatorController* controller);
  void SetReplacedMotionAdhoc(const AdhocTrigger& at) { ReplaceClip(at.key, at.clip); }
  void Apply();
  void ReplaceClip(std::string_view cname, std::shared_ptr<const engine::AnimationClip> clip);
  // The avatar's animator stage: the state machine advances and writes the pose.
  void Step(float dt) override {
    if (engine::Animator* a = animator.get()) a->Update(dt);
  }

  // The override controller about to be set; the controller that was replaced.
  engine::Subject<const engine::RuntimeAnimatorController*>& OnControllerUpdateBefore() { return subBefore; }
  engine::Subject<const engine::RuntimeAnimatorController*>& OnControllerUpdateAfter() { return subAfter; }

 private:
  void ApplyPersona();
  void ApplyClothes();
  void ApplyMotion();
  engine::Subject<const engine::RuntimeAnimatorController*> subBefore, subAfter;
};

}  // namespace avs
