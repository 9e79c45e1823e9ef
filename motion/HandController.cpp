/*
 * Copies the two prop templates into the scene, gives each its hand bone and passes state, scale
 * and avatar on to the copies. A prop that could not be made stays an empty Ref that later calls
 * skip, so one can be missing while the other works. Build has to run before the setters have any
 * effect on a prop.
 */
#include "motion/HandController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"

namespace avs {

const engine::TypeInfo& HandController::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<HandController>("HandController").Base<engine::Behaviour>().Build();
  return t;
}

namespace {

// T needs a Build taking these same three arguments. Each failure is logged and gives an empty Ref
// instead of stopping the avatar's setup.
template <class T>
engine::Ref<T> MakeProp(engine::Scene& scene, const engine::Prefab* prefab, engine::Transform* hand, bool isPlimo,
                        const std::shared_ptr<engine::Shader>& shader, const char* what) {
  if (!prefab || !prefab->root() || !hand) {
    // When both the template and the hand are missing, the message names the hand bone.
    engine::Debug::LogWarning(std::string("HandController: no ") + what + (hand ? " template" : " hand bone") + "; it is left out");
    return {};
  }
  engine::GameObject& copy = prefab->Instantiate(scene);
  copy.setName(prefab->root()->name());
  T* prop = copy.GetComponent<T>();
  if (!prop) {
    engine::Debug::LogWarning(std::string("HandController: the ") + what + " template has no " + what + " component; it is left out");
    // The copy is already in the scene, so it must be removed here or it would stay there without
    // an owner.
    scene.DestroyImmediate(copy);
    return {};
  }
  prop->Build(isPlimo, hand, shader);
  return prop;
}

}  // namespace

void HandController::Build(bool isPlimo, const engine::HumanoidBoneMap::Bones& bones, const engine::Prefab* sp,
                           const engine::Prefab* mp, const std::shared_ptr<engine::Shader>& shader) {
  leftHandPoint = bones.Get("leftHand");
  rightHandPoint = bones.Get("rightHand");
  smartphone = MakeProp<Smartphone>(scene(), sp, leftHandPoint.get(), isPlimo, shader, "smartphone");
  microphone = MakeProp<Microphone>(scene(), mp, rightHandPoint.get(), isPlimo, shader, "microphone");
  // The defaults come last because SetState acts on existing props alone.
  SetStatus(Status{});
  SetState(State{});
}

// The mode is compared with one value per prop, so at most one is active. The orientation is also
// set while the smartphone is hidden, so it is already right when shown.
void HandController::SetState(const State& state) {
  if (Smartphone* s = smartphone.get()) {
    s->SetOrientation(state.isPortrait);
    s->SetActive(state.mode == GameDeviceMode::Smartphone);
  }
  if (Microphone* m = microphone.get()) m->SetActive(state.mode == GameDeviceMode::Microphone);
}

void HandController::SetScale(float handScale, float deviceScale) {
  if (Smartphone* s = smartphone.get()) s->SetScale(handScale, deviceScale);
  if (Microphone* m = microphone.get()) m->SetScale(handScale, deviceScale);
}

void HandController::SetAvatar(int avatar) {
  if (Smartphone* s = smartphone.get()) s->SetAvatar(avatar);
  if (Microphone* m = microphone.get()) m->SetAvatar(avatar);
}

void HandController::OnDiscard() {
  // The links go with the props' objects' parents: destroy from link 0 down.
  for (HandProp* p : {static_cast<HandProp*>(smartphone.get()), static_cast<HandProp*>(microphone.get())})
    if (p) {
      // A prop without a first link is destroyed by its own object instead.
      engine::Transform* link0 = p->bone0.get();
      scene().Destroy(link0 ? link0->gameObject() : p->gameObject());
    }
}

// GameSingle holds the smartphone upright and GameDouble sideways; a play mode not listed leaves
// the hands empty.
HandController::State HandController::PlayToState(Play play) {
  switch (play) {
    case Play::GameSingle: return {GameDeviceMode::Smartphone, true};
    case Play::GameDouble: return {GameDeviceMode::Smartphone, false};
    case Play::Singaro: return {GameDeviceMode::Microphone, true};
    default: return {GameDeviceMode::None, false};
  }
}

}  // namespace avs
