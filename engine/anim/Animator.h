#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationEvent.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorStateInfo.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/anim/RuntimeAnimatorController.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/rx/Subscription.h"

namespace engine {

class SkinnedMeshRenderer;

// Plays a controller's state machine on the transforms below its object. Each update advances
// every layer (state times, exit times, transitions with fixed-duration cross-fades, any-state
// transitions, state behaviours, clip events), blends the layers' poses (1-D blends, cross-fades,
// layer weights and masks) and writes every animated channel: channels that no playing state
// animates go back to their rest values. Humanoid clips play through the `avatar` humanoid map.
//
// Binding (resolving curves to transforms, capturing rest values) happens when the controller, an
// override, the humanoid map or the skeleton changes (Rebind); an update itself does not allocate.
// By default the animator runs in the scene's animator stage; an owner that orders its own frame
// (an avatar) calls DriveByOwner() and Update() itself.
class Animator : public Behaviour {
  ENGINE_COMPONENT(Animator)
 public:
  Animator();
  ~Animator() override;

  std::shared_ptr<RuntimeAnimatorController> runtimeAnimatorController;
  std::shared_ptr<HumanoidBoneMap> avatar;

  static int StringToHash(std::string_view name);

  void Awake() override;
  void DriveByOwner() { drivenByOwner_ = true; }
  // Advances by `dt` seconds (0 re-evaluates the pose); ignored for a negative or non-finite step,
  // while an update is already running, and while the animator is disabled or its object inactive
  // (the pose stays as it was).
  void Update(float dt);
  // Resolves the curves again on the next update (after the skeleton changed).
  void Rebind() { bindDirty_ = true; }
  // The step of the update in progress (state behaviours read it).
  float deltaTime() const { return deltaTime_; }

  // Parameters: set and read by name; a name the controller lacks (or of another type) does nothing
  // and reads as 0 / false.
  bool HasParameter(std::string_view name, AnimatorController::ParameterType type) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  bool GetBool(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;

  int layerCount() const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  // Jumps to a state (by short name hash) at a normalised time, ending any cross-fade. Playing the
  // state that already plays only moves its time. False when the layer has no such state.
  bool Play(int stateHash, int layer, float normalizedTime = 0);
  bool Play(std::string_view state, int layer, float normalizedTime = 0) { return Play(StringToHash(state), layer, normalizedTime); }

  // Receives every clip event that fires; what a function name may reach is the receiver's choice.
  void SetEventReceiver(std::function<void(const AnimationEvent&)> receiver) { eventReceiver_ = std::move(receiver); }

 // The bound controller and the layers' run state (opaque; defined with the animator's code).
  struct Bound;

 private:
  void EnsureBound();
  void BindController();
  void BindCurves();
  void StepLayer(size_t layer, float dt);
  void EvaluatePose();
  struct ParamValue {
    int hash = 0;
    AnimatorController::ParameterType type = AnimatorController::ParameterType::Float;
    float f = 0;
    int i = 0;
    bool b = false;
  };
  ParamValue* FindParam(std::string_view name, AnimatorController::ParameterType type);
  const ParamValue* FindParam(std::string_view name, AnimatorController::ParameterType type) const;

  std::unique_ptr<Bound> bound_;
  std::vector<ParamValue> params_;
  std::function<void(const AnimationEvent&)> eventReceiver_;
  Subscription stage_;
  float deltaTime_ = 0;
  bool drivenByOwner_ = false;
  bool updating_ = false;
  bool bindDirty_ = true;
};

}  // namespace engine
