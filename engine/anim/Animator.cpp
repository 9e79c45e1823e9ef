/*
 * Plays layered state machines and writes the blended result to transforms, blend shapes and float
 * parameters. EnsureBound compares the controller, its base, its version and the humanoid map with
 * what was bound last: BindController rebuilds parameters and layers, BindCurves ties clips to
 * channels and records rest values. Update then steps the layers in order, moving time, sending
 * events and taking transitions, before EvaluatePose samples the clips and mixes the layers over
 * the rest pose. Layers share the parameters, which are matched to the controller's list by index,
 * so the two must be rebuilt together.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/CurveSampler.h"
#include "engine/anim/StateMachineBehaviourRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

using Property = AnimationCurve::Property;
using ParameterType = AnimatorController::ParameterType;
using ConditionMode = AnimatorController::ConditionMode;

// Everything resolved from the controller and the skeleton, plus the layers' run state.
struct Animator::Bound {
  // One animated target, shared by the curves that drive it. A blend shape uses `renderer` and
  // `blendShape`, a float parameter uses `param`, the other properties use `transform`. `rest`
  // holds x, y, z, w for a rotation, three values for a position or scale and one for the others.
  struct Channel {
    Property property = Property::Rotation;
    Ref<Transform> transform;
    Ref<SkinnedMeshRenderer> renderer;
    int blendShape = -1;
    int param = -1;
    bool hips = false;  // the humanoid hips position: its rest scales with the legs
    float rest[4] = {0, 0, 0, 1};
  };
  // `curve` points into the clip, and `channel` is an index because the channel list can still
  // grow while curves are being bound.
  struct CurveBind {
    const AnimationCurve* curve = nullptr;
    CurveSampler sampler;  // a humanoid rotation's keys include the bone's rest rotation
    int channel = -1;
    bool relative = false;  // humanoid: applied on top of the rest value
    bool hips = false;      // humanoid hips position: offset scaled by leg length
  };
  struct ClipBind {
    const AnimationClip* clip = nullptr;
    std::vector<CurveBind> curves;
  };
  // A transition with its names resolved. `dest` of -1 stands for the layer's default state; a
  // name that was not found also gives -1, so `valid` tells the two apart.
  struct TransitionRun {
    const AnimatorController::Transition* def = nullptr;
    int dest = -1;
    std::vector<std::pair<int, const AnimatorController::Condition*>> conditions;
    bool valid = true;
  };
  struct StateRun {
    const AnimatorController::State* def = nullptr;
    int hash = 0;
    std::vector<int> clips;  // clip binding per blend child (one for a plain clip); -1 for none
    std::vector<float> thresholds;
    int blendParam = -1;
    int speedParam = -1;
    std::vector<TransitionRun> transitions;
    std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours;
  };
  // Progress through one state. `nt` is time in units of the state's length and keeps counting
  // over loops: 2.25 is a quarter into the third pass.
  struct Play {
    int state = -1;
    float time = 0;  // seconds of motion played
    float nt = 0;
    float prevNt = 0;
    bool fresh = true;
  };
  // `next` has meaning just while `transitioning` is set; after the fade it is copied to `cur`.
  struct LayerRun {
    std::vector<StateRun> states;
    std::vector<TransitionRun> any;
    int defaultState = 0;
    float weight = 1;
    std::vector<uint8_t> mask;  // per channel; empty: every channel
    Play cur, next;
    bool transitioning = false;
    float fade = 0, fadeDuration = 0;
  };

  std::shared_ptr<RuntimeAnimatorController> controller;  // kept alive while bound
  const AnimatorController* base = nullptr;
  uint64_t version = 0;
  const HumanoidBoneMap* avatar = nullptr;
  std::vector<Channel> channels;
  std::vector<ClipBind> clips;
  std::vector<LayerRun> layers;
  // Scratch buffers with four floats per channel in `pose` and `acc` and one in `weights`, sized
  // at binding and reused in each update.
  std::vector<float> pose, acc, weights;
  Ref<Transform> upperLeg, lowerLeg, foot;
  float legLength = 0;  // of the playing skeleton, this update (0: no legs)
  float legScale = 1;   // legLength over the legs' unscaled length
};

namespace {

// The lower bound keeps the divisions by a clip's length finite for a missing clip and for a zero
// or NaN length.
float Length(const AnimationClip* clip) { return clip && clip->length > 1e-4f ? clip->length : 1e-4f; }

// The two blend children a parameter value falls between, with their weights.
void BlendPair(const std::vector<float>& thresholds, float x, int& a, float& wa, int& b, float& wb) {
  const int n = int(thresholds.size());
  // The first child alone is the answer for fewer than two thresholds, for a value at or below the
  // first one and for NaN.
  a = 0, wa = 1, b = -1, wb = 0;
  if (n <= 1 || !(x > thresholds[0])) return;
  if (x >= thresholds[size_t(n - 1)]) {
    a = n - 1;
    return;
  }
  for (int i = 0; i + 1 < n; ++i) {
    if (x < thresholds[size_t(i) + 1]) {
      // Thresholds 0, 1, 3 with x = 1.5 stop at i = 1: u = 0.5 / 2 = 0.25, so child 1 weighs 0.75
      // and child 2 weighs 0.25. Thresholds have to ascend for this search to work.
      const float span = thresholds[size_t(i) + 1] - thresholds[size_t(i)];
      const float u = span > 0 ? (x - thresholds[size_t(i)]) / span : 0;
      a = i, wa = 1 - u, b = i + 1, wb = u;
      return;
    }
  }
}

glm::quat Quat(const float* v) { return glm::quat(v[3], v[0], v[1], v[2]); }
void Store(const glm::quat& q, float* v) { v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w; }

}  // namespace

const TypeInfo& Animator::StaticType() {
  static const TypeInfo t = TypeBuilder<Animator>("Animator")
                                .Base<Behaviour>()
                                .Field("controller", &Animator::runtimeAnimatorController)
                                .Field("avatar", &Animator::avatar)
                                .Build();
  return t;
}

Animator::Animator() = default;
Animator::~Animator() = default;

// Play finds a state by this value, so a caller's hash has to come from the same function and the
// exact state name.
int Animator::StringToHash(std::string_view name) {
  // FNV-1a: stable across runs and platforms.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return int(h);
}

void Animator::Awake() {
  // The callback holds a Ref and not a bare `this`, so that it does nothing once the animator is
  // gone.
  Ref<Animator> self(this);
  stage_ = scene().onAnimatorUpdate().Subscribe([self](const Unit&) {
    Animator* a = self.get();
    if (a && !a->drivenByOwner_ && a->isActiveAndEnabled()) a->Update(a->scene().time().deltaTime());
  });
}

// ---- parameters

Animator::ParamValue* Animator::FindParam(std::string_view name, ParameterType type) {
  return const_cast<ParamValue*>(std::as_const(*this).FindParam(name, type));
}

// Index i of params_ belongs to entry i of the controller's parameters. The type must match as
// well as the name, and before the first binding nothing is found, so the getters then give false
// or 0.
const Animator::ParamValue* Animator::FindParam(std::string_view name, ParameterType type) const {
  if (!bound_ || !bound_->base) return nullptr;
  const auto& defs = bound_->base->parameters;
  for (size_t i = 0; i < defs.size() && i < params_.size(); ++i)
    if (defs[i].type == type && defs[i].name == name) return &params_[i];
  return nullptr;
}

bool Animator::HasParameter(std::string_view name, ParameterType type) const {
  const_cast<Animator*>(this)->EnsureBound();
  return FindParam(name, type) != nullptr;
}

void Animator::SetTrigger(std::string_view name) {
  EnsureBound();
  // Stays set over updates until a transition that tests it fires, ResetTrigger clears it or
  // another state machine is bound.
  if (ParamValue* p = FindParam(name, ParameterType::Trigger)) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  EnsureBound();
  if (ParamValue* p = FindParam(name, ParameterType::Trigger)) p->b = false;
}
void Animator::SetBool(std::string_view name, bool value) {
  EnsureBound();
  if (ParamValue* p = FindParam(name, ParameterType::Bool)) p->b = value;
}
void Animator::SetInteger(std::string_view name, int value) {
  EnsureBound();
  if (ParamValue* p = FindParam(name, ParameterType::Int)) p->i = value;
}
void Animator::SetFloat(std::string_view name, float value) {
  EnsureBound();
  // A NaN or infinity kept here would pass into blend weights and speeds and from there into the
  // pose.
  if (!std::isfinite(value)) return;
  if (ParamValue* p = FindParam(name, ParameterType::Float)) p->f = value;
}
bool Animator::GetBool(std::string_view name) const {
  const ParamValue* p = FindParam(name, ParameterType::Bool);
  if (!p) p = FindParam(name, ParameterType::Trigger);
  return p && p->b;
}
int Animator::GetInteger(std::string_view name) const {
  const ParamValue* p = FindParam(name, ParameterType::Int);
  return p ? p->i : 0;
}
float Animator::GetFloat(std::string_view name) const {
  const ParamValue* p = FindParam(name, ParameterType::Float);
  return p ? p->f : 0;
}

// ---- binding

void Animator::EnsureBound() {
  const RuntimeAnimatorController* rc = runtimeAnimatorController.get();
  const AnimatorController* base = rc ? rc->baseController() : nullptr;
  if (!bound_) bound_ = std::make_unique<Bound>();
  Bound& b = *bound_;
  // Another controller over the same base keeps parameters and running states and gets its clips
  // resolved anew; another base resets the state machine as well. Removing the controller takes
  // this path too, which empties the layers and puts the channels back to rest.
  if (b.controller != runtimeAnimatorController || b.base != base) {
    b.controller = runtimeAnimatorController;
    if (b.base != base) {
      b.base = base;
      BindController();
    }
    bindDirty_ = true;
  }
  if (b.avatar != avatar.get()) {
    b.avatar = avatar.get();
    bindDirty_ = true;
  }
  if (rc && b.version != rc->version()) bindDirty_ = true;
  if (bindDirty_) {
    bindDirty_ = false;
    b.version = rc ? rc->version() : 0;
    BindCurves();
  }
}

// A new state machine: parameters at their defaults, every layer in its default state.
void Animator::BindController() {
  Bound& b = *bound_;
  b.layers.clear();
  params_.clear();
  const AnimatorController* base = b.base;
  if (!base) return;
  for (const auto& p : base->parameters) {
    ParamValue v;
    v.hash = StringToHash(p.name);
    v.type = p.type;
    v.f = std::isfinite(p.defaultFloat) ? p.defaultFloat : 0;
    v.i = p.defaultInt;
    v.b = p.type == ParameterType::Bool && p.defaultBool;
    params_.push_back(v);
  }
  auto paramIndex = [&](std::string_view name, bool numeric) {
    for (size_t i = 0; i < base->parameters.size(); ++i) {
      const auto& p = base->parameters[i];
      if (p.name != name) continue;
      // Float and Int form one group, Bool and Trigger the other. A name found in the wrong group
      // does not count, so an If condition cannot bind to a number.
      if (numeric == (p.type == ParameterType::Float || p.type == ParameterType::Int)) return int(i);
    }
    return -1;
  };
  for (size_t li = 0; li < base->layers.size(); ++li) {
    const auto& layer = base->layers[li];
    Bound::LayerRun run;
    // The base layer keeps full weight whatever the controller says, as there is no layer below it
    // to show through.
    run.weight = li == 0 ? 1.0f : std::clamp(std::isfinite(layer.weight) ? layer.weight : 0.0f, 0.0f, 1.0f);
    auto bindTransition = [&](const AnimatorController::Transition& t) {
      Bound::TransitionRun tr;
      tr.def = &t;
      tr.dest = t.to.empty() ? -1 : base->FindState(li, t.to);
      // An empty target is the default state, but an unknown one must not be taken for it.
      if (!t.to.empty() && tr.dest < 0) tr.valid = false;
      for (const auto& c : t.conditions) {
        const bool numeric = c.mode != ConditionMode::If && c.mode != ConditionMode::IfNot;
        const int p = paramIndex(c.parameter, numeric);
        if (p < 0) tr.valid = false;  // a condition on a missing parameter never holds
        tr.conditions.emplace_back(p, &c);
      }
      return tr;
    };
    for (size_t si = 0; si < layer.states.size(); ++si) {
      const auto& s = layer.states[si];
      Bound::StateRun st;
      st.def = &s;
      st.hash = StringToHash(s.name);
      if (!s.motion.blendParameter.empty()) st.blendParam = paramIndex(s.motion.blendParameter, true);
      if (!s.speedParameter.empty()) st.speedParam = paramIndex(s.speedParameter, true);
      for (const auto& t : s.transitions) st.transitions.push_back(bindTransition(t));
      for (size_t bi = 0; bi < s.behaviours.size(); ++bi)
        if (auto made = StateMachineBehaviourRegistry::Create(s.behaviours[bi].type, base->BehaviourFields(li, si, bi)))
          st.behaviours.push_back(std::move(made));
      run.states.push_back(std::move(st));
    }
    for (const auto& t : layer.anyStateTransitions) {
      Bound::TransitionRun tr = bindTransition(t);
      if (t.conditions.empty()) tr.valid = false;  // would fire every frame
      run.any.push_back(std::move(tr));
    }
    // An unknown default state falls back to the first one; a layer without states gets -1, on
    // which StepLayer skips it.
    run.defaultState = layer.defaultState.empty() ? 0 : std::max(0, base->FindState(li, layer.defaultState));
    if (run.states.empty()) run.defaultState = -1;
    b.layers.push_back(std::move(run));
  }
}

// Resolves every clip the states play (after overrides) to channels, capturing rest values.
void Animator::BindCurves() {
  Bound& b = *bound_;
  // Channels go back to rest first, so that rest values captured again are rest values.
  for (const auto& ch : b.channels) {
    if (Transform* t = ch.transform.get()) {
      if (ch.property == Property::Rotation) t->setLocalRotation(glm::normalize(Quat(ch.rest)));
      else if (ch.property == Property::Position) t->setLocalPosition({ch.rest[0], ch.rest[1], ch.rest[2]});
      else if (ch.property == Property::Scale) t->setLocalScale({ch.rest[0], ch.rest[1], ch.rest[2]});
    } else if (SkinnedMeshRenderer* r = ch.renderer.get()) {
      r->SetBlendShapeWeight(ch.blendShape, ch.rest[0]);
    }
  }
  b.channels.clear();
  b.clips.clear();
  const RuntimeAnimatorController* rc = runtimeAnimatorController.get();
  if (!b.base || !rc) return;

  HumanoidBoneMap::Bones bones;
  if (avatar) bones = avatar->Resolve(transform());
  b.upperLeg = bones.Get("leftUpperLeg");
  b.lowerLeg = bones.Get("leftLowerLeg");
  b.foot = bones.Get("leftFoot");

  // Finds or creates the channel for a curve, or gives -1 for a missing target, which drops the
  // curve. Curves with the same target and property must end up on one channel, because weights
  // are summed per channel and a second channel would overwrite the first.
  auto channelOf = [&](const AnimationCurve& curve, bool humanoid) -> int {
    Bound::Channel ch;
    ch.property = curve.property;
    if (curve.property == Property::Float) {
      const auto& defs = b.base->parameters;
      for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].type == ParameterType::Float && defs[i].name == curve.name) ch.param = int(i);
      if (ch.param < 0) return -1;
      for (size_t i = 0; i < b.channels.size(); ++i)
        if (b.channels[i].param == ch.param) return int(i);
      ch.rest[0] = params_[size_t(ch.param)].f;
    } else {
      Transform* t = humanoid ? bones.Get(curve.target) : (curve.target.empty() ? &transform() : transform().Find(curve.target));
      if (!t) return -1;
      if (curve.property == Property::BlendShape) {
        auto* r = t->gameObject().GetComponent<SkinnedMeshRenderer>();
        if (!r || !r->sharedMesh) return -1;
        ch.blendShape = r->sharedMesh->GetBlendShapeIndex(curve.name);
        if (ch.blendShape < 0) return -1;
        for (size_t i = 0; i < b.channels.size(); ++i)
          if (b.channels[i].renderer.get() == r && b.channels[i].blendShape == ch.blendShape) return int(i);
        ch.renderer = r;
        ch.rest[0] = r->GetBlendShapeWeight(ch.blendShape);
      } else {
        for (size_t i = 0; i < b.channels.size(); ++i)
          if (b.channels[i].transform.get() == t && b.channels[i].property == curve.property) return int(i);
        ch.transform = t;
        if (curve.property == Property::Rotation) Store(t->localRotation(), ch.rest);
        const glm::vec3 v = curve.property == Property::Position ? t->localPosition() : t->localScale();
        if (curve.property != Property::Rotation) ch.rest[0] = v.x, ch.rest[1] = v.y, ch.rest[2] = v.z;
      }
    }
    b.channels.push_back(ch);
    return int(b.channels.size() - 1);
  };

  // Overrides are applied here: the controller may resolve a state's own clip to another. Each
  // resolved clip is bound once, however many states play it, and -1 stands for no clip.
  auto clipIndex = [&](const AnimationClip* own) -> int {
    const AnimationClip* clip = rc->Resolve(own);
    if (!clip) return -1;
    for (size_t i = 0; i < b.clips.size(); ++i)
      if (b.clips[i].clip == clip) return int(i);
    Bound::ClipBind cb;
    cb.clip = clip;
    if (clip->humanoid && !avatar) Debug::LogWarning("Animator: the humanoid clip \"" + clip->name + "\" needs a humanoid map; it does not move \"" + gameObject().name() + "\"");
    cb.curves.reserve(clip->curves.size());
    for (const auto& curve : clip->curves) {
      if (curve.keyCount() <= 0) continue;
      // In a humanoid clip too, blend shapes and floats are looked up by path or name and are not
      // relative to a rest value.
      const int ch = channelOf(curve, clip->humanoid && curve.property != Property::Float && curve.property != Property::BlendShape);
      if (ch < 0) continue;
      Bound::CurveBind bind;
      bind.curve = &curve;
      bind.channel = ch;
      bind.relative = clip->humanoid && curve.property != Property::Float && curve.property != Property::BlendShape;
      bind.hips = bind.relative && curve.property == Property::Position && curve.target == "hips";
      if (bind.hips) b.channels[size_t(ch)].hips = true;
      const bool restTurned = bind.relative && curve.property == Property::Rotation;
      // The rest rotation goes into the sampler's keys, so EvaluatePose adds no rest to rotations,
      // unlike positions and scales.
      bind.sampler.Prepare(curve, restTurned ? Quat(b.channels[size_t(ch)].rest) : glm::quat(1, 0, 0, 0));
      cb.curves.push_back(std::move(bind));
    }
    b.clips.push_back(std::move(cb));
    return int(b.clips.size() - 1);
  };

  for (size_t li = 0; li < b.layers.size() && li < b.base->layers.size(); ++li) {
    Bound::LayerRun& run = b.layers[li];
    for (auto& st : run.states) {
      st.clips.clear();
      st.thresholds.clear();
      const auto& motion = st.def->motion;
      if (motion.children.empty()) {
        st.clips.push_back(motion.clip ? clipIndex(motion.clip.get()) : -1);
      } else {
        for (const auto& child : motion.children) {
          st.clips.push_back(child.clip ? clipIndex(child.clip.get()) : -1);
          st.thresholds.push_back(child.threshold);
        }
      }
    }
  }
  // Layer masks, resolved per channel.
  for (size_t li = 0; li < b.layers.size(); ++li) {
    const auto& mask = b.base->layers[li].mask;
    Bound::LayerRun& run = b.layers[li];
    run.mask.clear();
    // An empty `run.mask` lets the layer drive each channel, and the base layer ignores its mask.
    if (mask.empty() || li == 0) continue;
    std::vector<const Transform*> in;
    // A mask entry is tried as a humanoid bone name and then as a transform path. It covers that
    // transform alone, not its children.
    for (const auto& m : mask)
      if (const Transform* t = bones.Get(m) ? bones.Get(m) : transform().Find(m)) in.push_back(t);
    run.mask.resize(b.channels.size());
    for (size_t c = 0; c < b.channels.size(); ++c) {
      const Transform* t = b.channels[c].transform.get();
      // Blend-shape and float channels have no transform, so a masked layer leaves them out of the
      // pose.
      run.mask[c] = t && std::find(in.begin(), in.end(), t) != in.end();
    }
  }
  b.pose.assign(b.channels.size() * 4, 0);
  b.acc.assign(b.channels.size() * 4, 0);
  b.weights.assign(b.channels.size(), 0);
}

// ---- state machine

namespace {

// Up to two clips that a state plays at once, as indices into Bound::clips with -1 for none, and
// the length by which its time is normalized.
struct StatePlay {
  int a = -1, b = -1;  // clip bindings
  float wa = 0, wb = 0;
  float length = 1e-4f;
};

}  // namespace

// The clips a state plays now (a blend picks two children by its parameter) and its length.
static StatePlay ResolvePlay(const Animator::Bound& b, const Animator::Bound::StateRun& st, float blendValue) {
  StatePlay p;
  if (st.clips.empty()) return p;
  int ia = 0, ib = -1;
  float wa = 1, wb = 0;
  if (st.clips.size() > 1) BlendPair(st.thresholds, blendValue, ia, wa, ib, wb);
  p.a = st.clips[size_t(ia)], p.wa = wa;
  if (ib >= 0) p.b = st.clips[size_t(ib)], p.wb = wb;
  const float la = p.a >= 0 ? Length(b.clips[size_t(p.a)].clip) : 1e-4f;
  const float lb = p.b >= 0 ? Length(b.clips[size_t(p.b)].clip) : la;
  // Children of 2 s at 0.75 and 1 s at 0.25 give 1.75 s. Both are sampled at the same normalized
  // time, so they stay in step.
  p.length = ib >= 0 ? la * wa + lb * wb : la;
  return p;
}

void Animator::Update(float dt) {
  // `updating_` stops a nested Update from a behaviour or event receiver, which would step the
  // layers twice. A dt of 0 passes and writes the pose without moving time.
  if (updating_ || !std::isfinite(dt) || dt < 0 || !isActiveAndEnabled()) return;
  updating_ = true;
  deltaTime_ = dt;
  EnsureBound();
  if (bound_ && bound_->base) {
    // A trigger used by a lower layer is already cleared when the layers after it are stepped.
    for (size_t li = 0; li < bound_->layers.size(); ++li) StepLayer(li, dt);
    EvaluatePose();
  }
  updating_ = false;
}

namespace {

AnimatorStateInfo InfoOf(const Animator::Bound::StateRun& st, const Animator::Bound::Play& play, float length) {
  AnimatorStateInfo info;
  info.shortNameHash = st.hash;
  info.normalizedTime = play.nt;
  info.length = length;
  info.speed = st.def->speed;
  info.name = st.def->name;
  return info;
}

}  // namespace

void Animator::StepLayer(size_t li, float dt) {
  Bound& b = *bound_;
  Bound::LayerRun& L = b.layers[li];
  if (L.defaultState < 0) return;
  auto blendValue = [&](const Bound::StateRun& st) {
    return st.blendParam >= 0 ? (params_[size_t(st.blendParam)].type == ParameterType::Int ? float(params_[size_t(st.blendParam)].i)
                                                                                            : params_[size_t(st.blendParam)].f)
                              : 0.0f;
  };
  auto speedOf = [&](const Bound::StateRun& st) {
    float s = std::isfinite(st.def->speed) ? st.def->speed : 1.0f;
    if (st.speedParam >= 0) {
      const auto& p = params_[size_t(st.speedParam)];
      s *= p.type == ParameterType::Int ? float(p.i) : p.f;
    }
    // Speed 1.5 with a parameter of 0.5 gives 0.75; a negative product stops the state instead of
    // playing it backwards.
    return std::max(0.0f, s);
  };
  // Starts a state afresh and tells its behaviours. `offset` is normalized: 0.25 in a 2 s state
  // starts at 0.5 s.
  auto enter = [&](Bound::Play& play, int state, float offset) {
    play = Bound::Play{};
    play.state = state;
    Bound::StateRun& st = L.states[size_t(state)];
    const StatePlay sp = ResolvePlay(b, st, blendValue(st));
    play.nt = std::isfinite(offset) ? std::max(0.0f, offset) : 0.0f;
    play.time = play.nt * sp.length;
    for (auto& beh : st.behaviours) beh->OnStateEnter(*this, InfoOf(st, play, sp.length), int(li));
  };
  auto exit = [&](Bound::Play& play) {
    Bound::StateRun& st = L.states[size_t(play.state)];
    const StatePlay sp = ResolvePlay(b, st, blendValue(st));
    for (auto& beh : st.behaviours) beh->OnStateExit(*this, InfoOf(st, play, sp.length), int(li));
  };
  // The default state is entered on the first step and not at binding, so OnStateEnter comes from
  // within an update.
  if (L.cur.state < 0) enter(L.cur, L.defaultState, 0);

  // Advance a playing state: time, clip events, behaviours.
  auto advance = [&](Bound::Play& play) {
    Bound::StateRun& st = L.states[size_t(play.state)];
    const StatePlay sp = ResolvePlay(b, st, blendValue(st));
    // On the first step the window opens just before the start, so that an event exactly at the
    // entry time, such as 0, is sent.
    play.prevNt = play.fresh ? play.nt - 1e-6f : play.nt;
    play.fresh = false;
    play.time += dt * speedOf(st);
    play.nt = play.time / sp.length;
    if (eventReceiver_) {
      for (int k = 0; k < 2; ++k) {
        const int ci = k == 0 ? sp.a : sp.b;
        if (ci < 0 || (k == 0 ? sp.wa : sp.wb) <= 0) continue;
        const AnimationClip* clip = b.clips[size_t(ci)].clip;
        const float len = Length(clip);
        for (const auto& e : clip->events) {
          if (!std::isfinite(e.time) || e.time < 0 || e.time > len) continue;
          const float en = e.time / len;
          if (!clip->loop) {
            // The window excludes its start and includes its end, so an event on the border of two
            // steps is sent once.
            if (play.prevNt < en && en <= play.nt) eventReceiver_(e);
            continue;
          }
          // At most a few passes per step, however long the step.
          const float first = std::floor(std::max(play.prevNt, 0.0f));
          for (int pass = 0; pass < 4; ++pass) {
            // From 0.9 to 2.1 with an event at 0.5, `first` is 0: 0.5 lies before the window, 1.5
            // is sent and 2.5 ends the loop.
            const float t = first + float(pass) + en;
            if (t > play.nt) break;
            if (play.prevNt < t) eventReceiver_(e);
          }
        }
      }
    }
    for (auto& beh : st.behaviours) beh->OnStateUpdate(*this, InfoOf(st, play, sp.length), int(li));
  };
  advance(L.cur);
  if (L.transitioning) {
    advance(L.next);
    L.fade += dt;
    if (L.fade >= L.fadeDuration) {
      if (L.next.state != L.cur.state) exit(L.cur);
      L.cur = L.next;
      L.transitioning = false;
    }
  }
  // No transition is tested during a fade; triggers set meanwhile wait for it to end.
  if (L.transitioning) return;

  auto holds = [&](Bound::TransitionRun& tr) {
    // Tested first, because an invalid transition can hold a parameter index of -1.
    if (!tr.valid) return false;
    const auto& def = *tr.def;
    // `nt` counts on over loops, so an exit time of 0.9 is met from 0.9 of the first pass onwards,
    // in later passes too.
    if (def.hasExitTime && L.cur.nt < def.exitTime) return false;
    for (const auto& [pi, c] : tr.conditions) {
      const ParamValue& p = params_[size_t(pi)];
      const float v = p.type == ParameterType::Int ? float(p.i) : p.f;
      bool ok = false;
      switch (c->mode) {
        case ConditionMode::If: ok = p.b; break;
        case ConditionMode::IfNot: ok = !p.b; break;
        case ConditionMode::Greater: ok = v > c->threshold; break;
        case ConditionMode::Less: ok = v < c->threshold; break;
        case ConditionMode::Equals: ok = v == c->threshold; break;
        case ConditionMode::NotEqual: ok = v != c->threshold; break;
      }
      if (!ok) return false;
    }
    return true;
  };
  auto fire = [&](Bound::TransitionRun& tr) {
    // Triggers are cleared when the transition fires, not when it is tested, so one that fails on
    // another condition leaves them set.
    for (const auto& [pi, c] : tr.conditions)
      if (params_[size_t(pi)].type == ParameterType::Trigger) params_[size_t(pi)].b = false;
    const int dest = tr.dest < 0 ? L.defaultState : tr.dest;
    const float duration = std::isfinite(tr.def->duration) ? tr.def->duration : 0.0f;
    // Without a fade the old state exits before the new one enters. With a fade the new one enters
    // now and the old one exits when the fade ends, so for that time both get updates.
    if (duration <= 0) {
      exit(L.cur);
      enter(L.cur, dest, tr.def->offset);
      return;
    }
    enter(L.next, dest, tr.def->offset);
    L.transitioning = true;
    L.fade = 0;
    L.fadeDuration = duration;
  };
  // Any-state transitions take precedence over the state's own, list order decides within each,
  // and at most one fires per step.
  for (auto& tr : L.any) {
    const int dest = tr.dest < 0 ? L.defaultState : tr.dest;
    if (dest == L.cur.state && !tr.def->canTransitionToSelf) continue;
    if (holds(tr)) return fire(tr);
  }
  for (auto& tr : L.states[size_t(L.cur.state)].transitions)
    if (holds(tr)) return fire(tr);
}

void Animator::EvaluatePose() {
  Bound& b = *bound_;
  const size_t n = b.channels.size();
  if (n == 0) return;
  // The playing skeleton's leg, for humanoid hips heights: a body-scale preset that lengthens the
  // legs raises the hips by as much, so the feet stay on the ground.
  b.legLength = 0;
  b.legScale = 1;
  if (Transform *u = b.upperLeg.get(), *l = b.lowerLeg.get(), *f = b.foot.get(); u && l && f) {
    const float rootScale = std::max(1e-6f, transform().lossyScale().y);
    // Measured in world space and divided by the animator's own scale, so that scaling its object
    // evenly changes nothing. Local leg offsets of 0.4 and 0.4 with the upper leg scaled by 1.25
    // give a length of 1.0 and a `legScale` of 1.25.
    b.legLength = (glm::length(l->position() - u->position()) + glm::length(f->position() - l->position())) / rootScale;
    const float unscaled = glm::length(l->localPosition()) + glm::length(f->localPosition());
    if (unscaled > 1e-6f) b.legScale = b.legLength / unscaled;
  }
  for (size_t c = 0; c < n; ++c) {
    // Starting from rest in each update lets a channel that no clip drives any more return to its
    // rest value.
    std::copy_n(b.channels[c].rest, 4, &b.pose[c * 4]);
    if (b.channels[c].hips)
      for (int i = 0; i < 3; ++i) b.pose[c * 4 + size_t(i)] *= b.legScale;
  }
  float value[4];
  auto blendValue = [&](const Bound::StateRun& st) {
    if (st.blendParam < 0) return 0.0f;
    const auto& p = params_[size_t(st.blendParam)];
    return p.type == ParameterType::Int ? float(p.i) : p.f;
  };
  // Adds one clip's weighted values to `acc` and its weight to `weights`; the layer loop below
  // turns the sums into a pose.
  auto addClip = [&](int ci, float weight, float nt) {
    if (ci < 0 || weight <= 0) return;
    Bound::ClipBind& cb = b.clips[size_t(ci)];
    const AnimationClip& clip = *cb.clip;
    const float len = Length(&clip);
    // A looping clip at 2.25 is sampled at 0.25; a one-shot clip holds its last frame past 1.
    const float u = clip.loop ? nt - std::floor(nt) : std::clamp(nt, 0.0f, 1.0f);
    const float t = u * len;
    // A clip made for legs of 0.8 on a skeleton with legs of 1.0 gives 1.25, so a hips offset of
    // 0.1 becomes 0.125. An unknown leg length on either side leaves the offset unscaled.
    const float hipsScale = clip.legLength > 0 && b.legLength > 0 ? b.legLength / clip.legLength : 1.0f;
    for (auto& bind : cb.curves) {
      if (!bind.sampler.Sample(t, value)) continue;
      const Bound::Channel& ch = b.channels[size_t(bind.channel)];
      float* acc = &b.acc[size_t(bind.channel) * 4];
      switch (ch.property) {
        case Property::Rotation: {
          glm::quat q = Quat(value);  // unit, and on top of the rest rotation for a humanoid clip
          // q and -q are the same rotation; with opposite signs they would cancel in the sum.
          if (acc[0] * q.x + acc[1] * q.y + acc[2] * q.z + acc[3] * q.w < 0) q = -q;
          acc[0] += q.x * weight, acc[1] += q.y * weight, acc[2] += q.z * weight, acc[3] += q.w * weight;
          break;
        }
        case Property::Position:
        case Property::Scale:
          for (int i = 0; i < 3; ++i) {
            float v = value[i];
            if (bind.relative)
              v = ch.property == Property::Scale ? ch.rest[i] * v
                  : bind.hips                    ? ch.rest[i] * b.legScale + v * hipsScale
                                                 : ch.rest[i] + v;
            acc[i] += v * weight;
          }
          break;
        default: acc[0] += value[0] * weight; break;
      }
      b.weights[size_t(bind.channel)] += weight;
    }
  };
  for (size_t li = 0; li < b.layers.size(); ++li) {
    Bound::LayerRun& L = b.layers[li];
    if (L.cur.state < 0 || L.weight <= 0) continue;
    std::fill(b.acc.begin(), b.acc.end(), 0.0f);
    std::fill(b.weights.begin(), b.weights.end(), 0.0f);
    // At 0.1 s of a 0.4 s fade the current state weighs 0.75 and the next 0.25.
    const float fade = L.transitioning && L.fadeDuration > 0 ? std::clamp(L.fade / L.fadeDuration, 0.0f, 1.0f) : 0.0f;
    for (int k = 0; k < 2; ++k) {
      const Bound::Play& play = k == 0 ? L.cur : L.next;
      const float w = k == 0 ? 1 - fade : fade;
      if (k == 1 && !L.transitioning) break;
      const Bound::StateRun& st = L.states[size_t(play.state)];
      const StatePlay sp = ResolvePlay(b, st, blendValue(st));
      addClip(sp.a, w * sp.wa, play.nt);
      addClip(sp.b, w * sp.wb, play.nt);
    }
    for (size_t c = 0; c < n; ++c) {
      // `W` is below 1 when some of the clips playing do not drive the channel; the missing share
      // comes from the pose of the layers below. The upper limit keeps rounding in the summed
      // weights from making that share negative.
      const float W = std::min(1.0f, b.weights[c]);
      if (W <= 0 || (!L.mask.empty() && !L.mask[c])) continue;
      float* pose = &b.pose[c * 4];
      const float* acc = &b.acc[c * 4];
      const float layerWeight = li == 0 ? 1.0f : L.weight;
      const Bound::Channel& ch = b.channels[c];
      if (ch.property == Property::Rotation) {
        glm::quat base = Quat(pose);
        glm::quat sum = Quat(acc);
        if (glm::dot(sum, base) < 0) base = -base;
        const glm::quat mixed = glm::normalize(sum + base * (1 - W));
        // A layer at full weight ends on `mixed`, turned to the pose's side as the slerp would.
        if (layerWeight == 1.0f)
          Store(glm::dot(Quat(pose), mixed) < 0 ? -mixed : mixed, pose);
        else
          Store(glm::slerp(Quat(pose), mixed, layerWeight), pose);
      } else {
        for (int i = 0; i < 4; ++i) {
          // `acc` is already weighted: a value of 2 at W = 0.75 gives 1.5, and a pose of 4 adds 1,
          // so `full` is 2.5. A layer weight of 0.5 then moves the pose from 4 to 3.25.
          const float full = acc[i] + pose[i] * (1 - W);
          pose[i] += (full - pose[i]) * layerWeight;
        }
      }
    }
  }
  // A value a transform already holds is not written again: a write marks the transform's whole
  // subtree for recomputing, and channels that hold still (a constant curve, a bone at rest) are
  // common.
  for (size_t c = 0; c < n; ++c) {
    const Bound::Channel& ch = b.channels[c];
    const float* v = &b.pose[c * 4];
    switch (ch.property) {
      case Property::Rotation:
        if (Transform* t = ch.transform.get()) {
          const glm::quat q = glm::normalize(Quat(v));
          if (q != t->localRotation()) t->setLocalRotation(q);
        }
        break;
      case Property::Position:
        if (Transform* t = ch.transform.get(); t && t->localPosition() != glm::vec3(v[0], v[1], v[2]))
          t->setLocalPosition({v[0], v[1], v[2]});
        break;
      case Property::Scale:
        if (Transform* t = ch.transform.get(); t && t->localScale() != glm::vec3(v[0], v[1], v[2]))
          t->setLocalScale({v[0], v[1], v[2]});
        break;
      case Property::BlendShape:
        if (SkinnedMeshRenderer* r = ch.renderer.get()) r->SetBlendShapeWeight(ch.blendShape, v[0]);
        break;
      case Property::Float:
        if (b.weights[c] > 0) params_[size_t(ch.param)].f = v[0];
        break;
    }
  }
}

// ---- queries

int Animator::layerCount() const { return bound_ ? int(bound_->layers.size()) : 0; }

float Animator::GetLayerWeight(int layer) const {
  if (!bound_ || layer < 0 || size_t(layer) >= bound_->layers.size()) return 0;
  return bound_->layers[size_t(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  EnsureBound();
  // The base layer's weight cannot be changed, and an unknown layer or a non-finite weight is
  // ignored.
  if (layer <= 0 || size_t(layer) >= bound_->layers.size() || !std::isfinite(weight)) return;
  bound_->layers[size_t(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  const_cast<Animator*>(this)->EnsureBound();
  if (!bound_ || layer < 0 || size_t(layer) >= bound_->layers.size()) return {};
  const Bound::LayerRun& L = bound_->layers[size_t(layer)];
  // Before the first step no state has been entered, so the default state is reported at time 0.
  const int s = L.cur.state >= 0 ? L.cur.state : L.defaultState;
  if (s < 0) return {};
  const Bound::StateRun& st = L.states[size_t(s)];
  return InfoOf(st, L.cur, ResolvePlay(*bound_, st, 0).length);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (!bound_ || layer < 0 || size_t(layer) >= bound_->layers.size()) return {};
  const Bound::LayerRun& L = bound_->layers[size_t(layer)];
  // Outside a fade `next` can still hold an old state, so an empty info is returned.
  if (!L.transitioning) return {};
  const Bound::StateRun& st = L.states[size_t(L.next.state)];
  return InfoOf(st, L.next, ResolvePlay(*bound_, st, 0).length);
}

bool Animator::IsInTransition(int layer) const {
  return bound_ && layer >= 0 && size_t(layer) < bound_->layers.size() && bound_->layers[size_t(layer)].transitioning;
}

// Jumps to a state without a fade, dropping a fade in progress; the pose follows in the next
// Update. False when the layer or the hash is unknown.
bool Animator::Play(int stateHash, int layer, float normalizedTime) {
  EnsureBound();
  if (!bound_ || layer < 0 || size_t(layer) >= bound_->layers.size()) return false;
  Bound::LayerRun& L = bound_->layers[size_t(layer)];
  int target = -1;
  for (size_t i = 0; i < L.states.size(); ++i)
    if (L.states[i].hash == stateHash) target = int(i);
  if (target < 0) return false;
  const float nt = std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) : 0.0f;
  auto info = [&](Bound::Play& p) { return InfoOf(L.states[size_t(p.state)], p, ResolvePlay(*bound_, L.states[size_t(p.state)], 0).length); };
  if (L.transitioning) {
    // The incoming state had been entered when the fade began, so it gets its exit, unless it is
    // the target or also the outgoing state.
    if (L.next.state != target && L.next.state != L.cur.state)
      for (auto& beh : L.states[size_t(L.next.state)].behaviours) beh->OnStateExit(*this, info(L.next), layer);
    L.transitioning = false;
  }
  const float length = ResolvePlay(*bound_, L.states[size_t(target)], 0).length;
  // Playing the current state again just moves its time: its behaviours get no calls, and events
  // between the old and the new time are not sent.
  if (L.cur.state == target) {
    L.cur.nt = nt;
    L.cur.prevNt = nt;
    L.cur.time = nt * length;
    return true;
  }
  if (L.cur.state >= 0)
    for (auto& beh : L.states[size_t(L.cur.state)].behaviours) beh->OnStateExit(*this, info(L.cur), layer);
  // A new play counts as fresh, so an event exactly at the given time is sent in the next step.
  L.cur = Bound::Play{};
  L.cur.state = target;
  L.cur.nt = nt;
  L.cur.time = nt * length;
  for (auto& beh : L.states[size_t(target)].behaviours) beh->OnStateEnter(*this, info(L.cur), layer);
  return true;
}

}  // namespace engine
