#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "assets/AvatarLazyAsset.h"
#include "avatar/AvatarSpringBones.h"
#include "common/AvatarStatus.h"
#include "common/IFacialExpression.h"
#include "common/IFrameStep.h"
#include "motion/AvatarAutoBlink.h"
#include "motion/FaceTracker.h"
#include "motion/IKController.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Color.h"
#include "engine/rx/Subject.h"
#include "common/EmotionType.h"
#include "common/Gender.h"
#include "common/MimicMode.h"
#include "common/Play.h"
#include "parts/accessories/AccessoryController.h"
#include "parts/blendshapes/AvatarShapeShifter.h"
#include "parts/body/BoneScaleController.h"
#include "parts/materials/ColorProxyBook.h"
#include "parts/PartsController.h"
#include "common/Worker.h"
#include "engine/anim/Animator.h"
#include "motion/AvatarAnimatorController.h"
#include "motion/AvatarEffectController.h"
#include "motion/AvatarFacePoint.h"
#include "motion/AvatarMotionController.h"
#include "motion/AvatarPlayController.h"
#include "motion/AvatarTransform.h"
#include "motion/GadgetController.h"
#include "motion/HandController.h"

#include "common/AvatarPrefabStatus.h"

namespace avs {

class AvatarCommonAsset;

// One avatar of the scene, on its model's root object. It binds the avatar's face, animator, play
// mode, motions, props, tracking and camera view: every host setter for the current avatar ends in
// one of its operations, which hands the value to the controller that owns it. The registry owns
// the avatar through its slot.
class Avatar : public engine::Behaviour {
  ENGINE_COMPONENT(Avatar)
 public:
  // The settings of one avatar (plain data, read from and written to JSON).
  using Status = AvatarStatus;

  // Runtime flags.
  struct State {
    bool isReadyPlayLazy = false;
    bool isReadyPersonaLazy = false;
    int avatar = 0;
    bool isPlayingFacialEvent = false;
  };

  // True for a parts-assembled avatar (set by its template), false for a VRM avatar.
  bool isPlimo = false;
  // A parts avatar's template sets these; a VRM avatar gets an accessory controller at Build.
  engine::Ref<PartsController> parts;
  engine::Ref<AvatarShapeShifter> shapeShifter;
  engine::Ref<AccessoryController> accessory;
  // A VRM avatar's face, set by its loader (a parts avatar's face is its shape shifter).
  engine::Ref<IFacialExpression> vrmFace;
  Status status;
  State current;

  // The avatar's frame: the controllers it steps, one slot each, called in this order by Update
  // (the scene's update stage) and LateUpdate (its late-update stage); Avatar.cpp says why each
  // stands where it does. A controller takes its slot here, never an order of its own. An empty
  // slot or a destroyed controller is skipped. The camera rig runs after every avatar, on the
  // scene's pre-render stage.
  struct Frame {
    // Update:
    engine::Ref<IFrameStep> tracking;     // tracking target: this frame's face and hand input
    engine::Ref<IFrameStep> eyes;         // eyes and blink
    engine::Ref<IFrameStep> mouth;        // mouth shapes and lip sync
    engine::Ref<IFrameStep> motion;       // motion triggers: the animator's parameters
    // LateUpdate:
    engine::Ref<IFrameStep> animator;     // animator stage: state machine and pose
    engine::Ref<IFrameStep> ik;           // full-body IK toward the tracking target
    engine::Ref<IFrameStep> placement;    // placement point modes: the root follows the final pose
    engine::Ref<IFrameStep> springBones;  // secondary motion (the avatar's own list by default)
    engine::Ref<IFrameStep> blendShapes;  // blend-shape proxies (a parts avatar's shape shifter by default;
                                          // a VRM avatar's face, which turns the eyes first)
  };
  Frame frame;
  // One frame of the list above; called by the scene's stages once the avatar is built.
  void Update(float dt);
  void LateUpdate(float dt);

  // Life cycle, in this order for a new avatar: PreBuild (when a preset is known), Build,
  // LazyBuild, Init.
  void PreBuild(const Status& preset);
  // A record's or catalogue's status, and its view preset: the avatar keeps the preset for its view
  // coordinator, which takes it when the scene builds the avatar's view (none when it has no
  // statuses: the view keeps the preset it has).
  void PreBuild(const AvatarPrefabStatus& preset);
  std::optional<ViewCameraPresetRuntime> preBuildView;
  // False (logged) when a parts avatar's template lacks its parts controller, shape shifter or
  // accessory controller: such an avatar takes no parts.
  bool Build(const AvatarCommonAsset& common);
  void LazyBuild(const AvatarLazyAsset::Avatar& lazy);
  void Init();
  // A fresh default status (VRM avatars).
  void Reset();
  void SetStatus(const Status& status);
  // Around each part model of an update: before it is put on, and after (what the model itself says).
  void OnPreUpdateParts(engine::GameObject& model);
  void OnPartApplied(engine::GameObject& model);
  // Once after the last part of an update: what depends on the whole outfit (colours, accessories
  // following the hair, spring bones, the garments' clips) is brought up to date.
  void OnUpdateParts();
  // The face: the shape shifter of a parts avatar, the VRM face of a VRM avatar; null when the
  // avatar has none.
  IFacialExpression* face() const;
  // Whether the parts of a parts avatar can be applied (built with all its controllers).
  bool canTakeParts() const { return partsReady_; }
  BoneScaleController* boneScale() const { return boneScale_.get(); }
  void ForceDynamics(int iterations, float time);
  // Called by the registry just before the avatar's object is destroyed.
  void OnDiscard();
  // A new saved-VRM record describing this avatar (its object's name as name and path, coder Raw,
  // its status).
  struct VrmPlimoData ToVrmData() const;
  // Shows or hides the avatar's object and publishes the value on OnNofityActive.
  void SetActive(bool active);
  bool built() const { return built_; }

  // Setters. Each hands its value to the controller that owns it (play, face, tracker, motion,
  // animator, body scale, shape shifter); an avatar built without that controller ignores it.
  void SetPlay(Play play);
  void SetGender(Gender gender);
  void SetEmotion(EmotionType emotion, EmotionSubType sub);
  void SetMouthFigure(std::string_view key, float value);
  void SetEyeFigure(float left, float right);
  void SetGaze(bool active);
  void SetTrackerActive(bool active);
  // A head pose from the host (the track text, or a live stream such as a face tracker's).
  // False when the tracker refused it (numbers not finite) or the avatar has none.
  bool SetTrackerTarget(const FaceTracker::Track& track);
  // Whether face tracking is live (tracking on and a host value within the tracker's live time):
  // the host's eye values reach the face only then, the automatic blinker's only otherwise.
  bool trackerLive() const;
  IKController* ik() const { return ik_.get(); }
  AvatarAutoBlink* autoBlink() const { return autoBlink_.get(); }
  void SetMimic(MimicMode mode);
  // The idle-motion mode last set.
  MimicMode mimic() const { return mimic_; }
  void SetMotionTrigger(std::string_view trigger);
  void SetPersona(std::string_view name);
  void SetBoneScale(std::string_view preset);
  void SetBustScale(std::string_view key);
  // The nearest colour of the common asset's hair or skin colour book (parts avatars only).
  void SetHairColor(const engine::Color& color);
  void SetSkinColor(const engine::Color& color);

  // Places the avatar (the photo booth): mode, then position and rotation, then scale.
  void SetTransform(AvatarTransform::Mode mode, const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);
  // A one-off motion of the photo booth: its clip replaces the placeholder, the trigger is announced.
  void InvokeTriggerAdhoc(const AdhocTrigger& at);
  // A gift effect that touched the avatar: dropped by the cool-down filter, or passed to the
  // motions and gadgets. True when it was accepted.
  bool InvokeEffect(std::string_view trigger, float skipOut);
  // The camera view changed (the gadgets follow it).
  void SetView(int view);
  // The karaoke tempo: the motions' speed (1 is normal).
  void SetBeat(float speed);

  // The motion and placement controllers (null until Build).
  engine::Animator* animator() const { return animator_.get(); }
  AvatarAnimatorController* animatorController() const { return animatorController_.get(); }
  AvatarMotionController* motion() const { return motion_.get(); }
  AvatarPlayController* play() const { return play_.get(); }
  HandController* hands() const { return hands_.get(); }
  AvatarFacePoint* facePoint() const { return facePoint_.get(); }
  AvatarEffectController* effects() const { return effects_.get(); }
  AvatarTransform& placement() { return placement_; }
  GadgetController& gadgets() { return gadgets_; }

  // Every motion trigger published (after the gadgets heard it); every motion log entry.
  engine::Subject<Trigger>& OnPlayTrigger() { return subPlayTrigger; }
  // Every gift effect the avatar accepted (after the cool-down filter).
  engine::Subject<AvatarEffect>& OnEffect() { return subEffect; }
  engine::Subject<MotionLog>& OnMotionLog() { return subMotionLog; }
  engine::Subject<bool>& OnNofityActive() { return subNofityActive; }
  engine::Subject<engine::GameObject*>& OnNofityDiscard() { return subNofityDiscard; }
  // Every status applied (SetStatus), after the avatar's own controllers took it.
  engine::Subject<Status>& OnUpdateStatus() { return subUpdateStatus; }
  // A body-scale preset applied (SetBoneScale's name, once the body and its points have moved).
  engine::Subject<std::string>& OnBoneScaleUpdate() { return subBoneScale; }
  Worker& worker() { return worker_; }

 private:
  bool built_ = false;
  bool partsReady_ = false;
  bool hairChanged_ = false;  // a hair part arrived since the last OnUpdateParts
  MimicMode mimic_ = MimicMode::None;
  std::unique_ptr<BoneScaleController> boneScale_;
  std::shared_ptr<const ColorProxyBook> hairColorBook_;
  std::shared_ptr<const ColorProxyBook> skinColorBook_;
  Worker worker_;
  // The eyes' slot: the automatic blinker, then the gaze of a parts avatar's eyes.
  struct EyesStep final : IFrameStep {
    Avatar* avatar;
    explicit EyesStep(Avatar* a) : avatar(a) {}
    void Step(float dt) override;
  };
  EyesStep eyesStep_{this};
  engine::Ref<IKController> ik_;
  engine::Ref<AvatarAutoBlink> autoBlink_;
  engine::Subscription blinkSub_;
  AvatarSpringBones springBones_;
  // Motion, play, props and placement (AvatarMotion.cpp).
  void BuildMotion(const AvatarCommonAsset& common);
  void TakeClothesClips(engine::GameObject& model);
  void UpdateClothesOverrider();
  struct PlacementStep : IFrameStep {
    AvatarTransform* placement = nullptr;
    void Step(float) override {
      if (placement) placement->Update();
    }
  };
  engine::Ref<engine::Animator> animator_;
  engine::Ref<AvatarAnimatorController> animatorController_;
  engine::Ref<AvatarMotionController> motion_;
  engine::Ref<AvatarPlayController> play_;
  engine::Ref<HandController> hands_;
  engine::Ref<AvatarFacePoint> facePoint_;
  engine::Ref<AvatarEffectController> effects_;
  engine::Ref<AnimationClipOverrider> clothesOverrider_;
  std::vector<AnimationClipOverridePair> topsPairs_, bottomsPairs_;
  AvatarTransform placement_;
  PlacementStep placementStep_;
  GadgetController gadgets_;
  int view_ = 0;
  engine::Subject<Trigger> subPlayTrigger;
  engine::Subject<AvatarEffect> subEffect;
  engine::Subject<MotionLog> subMotionLog;
  engine::Subject<bool> subNofityActive;
  engine::Subject<engine::GameObject*> subNofityDiscard;
  engine::Subject<Status> subUpdateStatus;
  engine::Subject<std::string> subBoneScale;
};

}  // namespace avs
