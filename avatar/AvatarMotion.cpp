// The avatar's motion side: animator and clip overrides, motion triggers and what motions send
// back, the play state with its props and gadgets, the face point, placement and the gift-effect
// filter.
#include "assets/AvatarCommonAsset.h"
#include "avatar/Avatar.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "parts/PartsModelSetting.h"

namespace avs {

namespace {

template <class T>
T& Ensure(engine::GameObject& go) {
  if (T* found = go.GetComponent<T>()) return *found;
  return go.AddComponent<T>();
}

}  // namespace

void Avatar::BuildMotion(const AvatarCommonAsset& common) {
  engine::GameObject& go = gameObject();
  // The animator and the animator controller come with a parts avatar's template; a VRM avatar
  // gets them here. The avatar steps the animator in its own frame.
  engine::Animator& animator = Ensure<engine::Animator>(go);
  animator.DriveByOwner();
  animator_ = &animator;
  AvatarAnimatorController& anim = Ensure<AvatarAnimatorController>(go);
  animatorController_ = &anim;
  play_ = &Ensure<AvatarPlayController>(go);
  motion_ = &Ensure<AvatarMotionController>(go);
  hands_ = &Ensure<HandController>(go);
  facePoint_ = &Ensure<AvatarFacePoint>(go);
  effects_ = &Ensure<AvatarEffectController>(go);
  gadgets_.Build(go);
  // The worn clothes' clips, copied here as a part's model goes once it is applied.
  clothesOverrider_ = &scene().CreateGameObject("clothes_motion", &transform()).AddComponent<AnimationClipOverrider>();

  anim.Build(common.animatorController);
  if (!anim.avatars.empty() && anim.avatars[0] && !animator.avatar) animator.avatar = anim.avatars[0];
  const engine::HumanoidBoneMap::Bones bones =
      animator.avatar ? animator.avatar->Resolve(transform()) : engine::HumanoidBoneMap::Bones{};
  motion_->Build(std::dynamic_pointer_cast<const MotionTriggerProxy>(common.motionTriggerProxy));
  play_->Build();
  facePoint_->Build(bones);
  hands_->Build(isPlimo, bones, common.smartphone.get(), common.microphone.get(), common.defaultShader.Get(isPlimo));
  placement_.Build({&transform(), facePoint_->target, facePoint_->body(), facePoint_->leftHand(), facePoint_->rightHand()});
  effects_->Build(bones, common.physics);
  placementStep_.placement = &placement_;
  frame.animator = engine::Ref<IFrameStep>(animatorController_.get());
  frame.placement = engine::Ref<IFrameStep>(this, &placementStep_);

  engine::Ref<Avatar> self(this);
  auto me = [self]() -> Avatar* { return self.get(); };
  Own(placement_.OnUpdateTransform().Subscribe([me](engine::Transform* const&) {
    if (Avatar* a = me(); a && a->facePoint_) a->facePoint_->UpdateBasePoint();
  }));
  // A gift effect that touched the avatar: through the cool-down filter to the motions and gadgets,
  // then on to the scene.
  Own(effects_->OnEffect().Subscribe([me](const AvatarEffect& e) {
    if (Avatar* a = me(); a && a->InvokeEffect(e.msg.trigger, e.msg.skipOut)) a->subEffect.Publish(e);
  }));
  Own(motion_->OnPlayTrigger().Subscribe([me](const Trigger& t) {
    Avatar* a = me();
    if (!a) return;
    a->gadgets_.InvokeTrigger(t.origin);
    a->subPlayTrigger.Publish(t);
  }));
  Own(motion_->OnExtraUpdate().Subscribe([me](const AnimationCommand& c) {
    if (Avatar* a = me())
      if (IFacialExpression* f = a->face()) f->SetExtra(c);
  }));
  Own(motion_->OnFacialEvent().Subscribe([me](const FacialEvent& ev) {
    Avatar* a = me();
    if (!a) return;
    if (ev.type == FacialEventType::Start) a->current.isPlayingFacialEvent = true;
    if (ev.type == FacialEventType::End) a->current.isPlayingFacialEvent = false;
    if (IFacialExpression* f = a->face()) f->SetFacialEvent(ev);
  }));
  Own(motion_->OnMotionLog().Subscribe([me](const MotionLog& log) {
    if (Avatar* a = me()) a->subMotionLog.Publish(log);
  }));
  Own(anim.OnControllerUpdateBefore().Subscribe([me](const engine::RuntimeAnimatorController* const&) {
    // A facial event of the old controller would never see its End.
    if (Avatar* a = me(); a && a->motion_) a->motion_->InvokeFacialEvent({FacialEventType::End, false, false, FacialForceGaze::None});
  }));
  Own(anim.OnControllerUpdateAfter().Subscribe([me](const engine::RuntimeAnimatorController* const&) {
    if (Avatar* a = me(); a && a->animatorController_) a->animatorController_->Apply();
  }));
  // One published play state: the controller was chosen first (by the play controller); then the
  // motion stops, the hands change, and the motion and gadgets take the emotion.
  Own(play_->OnStateUpdate().Subscribe([me](const AvatarPlayController::State& s) {
    Avatar* a = me();
    if (!a) return;
    if (a->motion_) a->motion_->StopTrigger();
    if (a->hands_) a->hands_->SetState(HandController::PlayToState(s.play));
    if (a->motion_) a->motion_->SetEmotion(s.emotion);
    a->gadgets_.SetEmotion(s.emotion);
  }));
  Own(play_->OnControllerUpdate().Subscribe([me](const engine::AnimatorController* const& c) {
    if (Avatar* a = me(); a && a->animatorController_) a->animatorController_->SetCurrentController(c);
  }));
}

void Avatar::TakeClothesClips(engine::GameObject& model) {
  if (!animatorController_) return;
  // The clips a garment wants: tops and sets on one side, bottoms on the other (a set replaces
  // both); the avatar keeps its own copy, as the part's model goes once it is applied.
  if (const PartsModelSetting* setting = model.GetComponent<PartsModelSetting>()) {
    const AnimationClipOverrider* o = model.GetComponentInChildren<AnimationClipOverrider>(true);
    std::vector<AnimationClipOverridePair> pairs = o ? o->pairs : std::vector<AnimationClipOverridePair>{};
    switch (setting->Type()) {
      case PartsType::Tops: topsPairs_ = std::move(pairs); break;
      case PartsType::Set:
        topsPairs_ = std::move(pairs);
        bottomsPairs_.clear();
        break;
      case PartsType::Bottoms: bottomsPairs_ = std::move(pairs); break;
      default: break;
    }
  }
}

void Avatar::UpdateClothesOverrider() {
  AvatarAnimatorController* anim = animatorController_.get();
  if (!anim) return;
  // The body type of the clothes chooses the humanoid map and the props' anchors.
  anim->SetAvatar(current.avatar);
  if (HandController* h = hands_.get()) h->SetAvatar(current.avatar);
  if (engine::Animator* a = animator_.get()) a->Rebind();  // the parts may have changed the skeleton
  if (!clothesOverrider_) return;
  clothesOverrider_->pairs = topsPairs_;
  clothesOverrider_->pairs.insert(clothesOverrider_->pairs.end(), bottomsPairs_.begin(), bottomsPairs_.end());
  anim->UpdateClothes(clothesOverrider_->pairs.empty() ? nullptr : clothesOverrider_.get());
  if (play_) gadgets_.SetEmotion(play_->Current().emotion);
  gadgets_.SetView(view_);
}

void Avatar::SetPlay(Play play) {
  if (AvatarPlayController* p = play_.get()) p->SetPlay(play);
}

void Avatar::SetGender(Gender gender) {
  if (AvatarPlayController* p = play_.get()) p->UpdateGender(gender);
}

void Avatar::SetMotionTrigger(std::string_view trigger) {
  if (AvatarMotionController* m = motion_.get()) m->InvokeTrigger(trigger);
}

void Avatar::SetPersona(std::string_view name) {
  if (AvatarAnimatorController* a = animatorController_.get()) a->UpdatePersona(name);
}

void Avatar::SetTransform(AvatarTransform::Mode mode, const glm::vec3& position, const glm::quat& rotation,
                          const glm::vec3& scale) {
  placement_.SetMode(mode);
  placement_.SetPositionAndRotation(position, rotation);
  placement_.SetScale(scale);
}

void Avatar::InvokeTriggerAdhoc(const AdhocTrigger& at) {
  if (AvatarAnimatorController* a = animatorController_.get()) a->SetReplacedMotionAdhoc(at);
  if (AvatarMotionController* m = motion_.get()) m->ApplyTriggerAdhoc(at.trigger());
  if (IFacialExpression* f = face()) f->SetGaze(at.gaze);
}

bool Avatar::InvokeEffect(std::string_view trigger, float skipOut) {
  AvatarEffectController* e = effects_.get();
  if (!e || e->SkipOut(trigger, skipOut)) return false;
  if (AvatarMotionController* m = motion_.get()) m->InvokeEffect(trigger);
  gadgets_.InvokeEffect(trigger);
  return true;
}

void Avatar::SetBeat(float speed) {
  if (AvatarMotionController* m = motion_.get()) m->SetBeat(speed);
  if (IKController* ik = ik_.get()) ik->SetBeat(speed);
}

void Avatar::SetView(int view) {
  view_ = view;
  gadgets_.SetView(view);
}

}  // namespace avs
