/*
 * Keeps one override controller per base controller and decides which clip each of its slots
 * plays. Build, the LazyBuild calls and the updates store their input in `cache` or `current`,
 * then Apply turns it into clip replacements on the animator's running controller. Until
 * SetCurrentController has put an override in `current.overrides`, Apply gathers the persona and
 * clothes maps but replaces nothing. Base controllers are matched by pointer when switching, and
 * by name when looking up clip sets.
 */
#include "motion/AvatarAnimatorController.h"

#include "engine/core/GameObject.h"
#include "motion/AvatarAnimatorControllerUtility.h"

namespace avs {

using engine::TypeBuilder;

const engine::TypeInfo& AvatarAnimatorController::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AvatarAnimatorController>("AvatarAnimatorController")
                                        .Base<engine::Behaviour>()
                                        .Field("avatars", &AvatarAnimatorController::avatars)
                                        .Build();
  return t;
}

namespace {

// Non-empty pairs by key; a repeated key keeps its first clip.
AvatarAnimatorController::ClipMap ToMap(const std::vector<AnimationClipOverridePair>& pairs) {
  AvatarAnimatorController::ClipMap map;
  for (const auto& p : pairs) {
    if (!p.clip) continue;
    bool seen = false;
    for (const auto& [k, c] : map) seen = seen || k == p.key;
    if (!seen) map.emplace_back(p.key, p.clip);
  }
  return map;
}

const engine::AnimationClip* Find(const AvatarAnimatorController::ClipMap& map, const std::string& key) {
  for (const auto& [k, c] : map)
    if (k == key) return c.get();
  return nullptr;
}

std::shared_ptr<const engine::AnimationClip> FindShared(const AvatarAnimatorController::ClipMap& map, const std::string& key) {
  for (const auto& [k, c] : map)
    if (k == key) return c;
  return nullptr;
}

}  // namespace

// Starts afresh: the cache and state of an earlier Build are dropped before the default status is
// set, because SetStatus may call Apply, which reads both. An animator that already has a
// controller keeps it, and `current.runtimes` records the base of whichever one is in place.
void AvatarAnimatorController::Build(std::shared_ptr<engine::AnimatorController> initController) {
  animator = gameObject().GetComponent<engine::Animator>();
  engine::Animator* a = animator.get();
  if (a && !a->runtimeAnimatorController) a->runtimeAnimatorController = std::move(initController);
  cache = Cache{};
  current = State{};
  if (a && a->runtimeAnimatorController) current.runtimes = a->runtimeAnimatorController->baseController();
  SetStatus(Status{});
}

void AvatarAnimatorController::SetStatus(const Status& s) {
  status = s;
  // A status that does not fix the persona leaves the present one as it is, and nothing is applied
  // again.
  if (status.fixedPersona) {
    current.persona = status.persona;
    Apply();
  }
}

// Wraps each distinct base controller once, so variants that share a controller also share its
// override and the clips replaced on it. Rebuilding makes new wrappers, while `current.overrides`
// holds on to the one in use until the next SetCurrentController.
void AvatarAnimatorController::LazyBuildPlay(const AvatarPlayVariant& play) {
  cache.proxyControllers.clear();
  for (const auto& v : play.variants) {
    if (!v.controller) continue;
    bool known = false;
    for (const auto& [base, o] : cache.proxyControllers) known = known || base == v.controller.get();
    if (!known) cache.proxyControllers.emplace_back(v.controller.get(), std::make_shared<engine::AnimatorOverrideController>(v.controller));
  }
  cache.proxyOverriders.clear();
  if (play.proxyOverriders)
    for (const auto& proxy : play.proxyOverriders->proxies)
      cache.proxyOverriders.emplace(proxy.controllerName, proxy.pairs);  // a repeated name keeps the first
  Apply();
}

void AvatarAnimatorController::LazyBuildPersona(const AvatarPersonaVariant& persona) {
  cache.personas = persona.proxyPersonas;
  Apply();
}

void AvatarAnimatorController::UpdatePersona(std::string_view presetName) {
  if (status.fixedPersona) return;
  current.persona = std::string(presetName);
  Apply();
}

void AvatarAnimatorController::UpdateClothes(AnimationClipOverrider* replacer) {
  current.clothes = replacer;
  Apply();
}

void AvatarAnimatorController::SetAvatar(int avatar) {
  engine::Animator* a = animator.get();
  if (!a || avatar < 0 || size_t(avatar) >= avatars.size() || !avatars[size_t(avatar)]) return;
  a->avatar = avatars[size_t(avatar)];
}

// Looks the base controller up among the wrappers LazyBuildPlay made, so that call has to come
// first. The persona and clothes clips are not put on the new override here; the next Apply does
// that.
void AvatarAnimatorController::SetCurrentController(const engine::AnimatorController* controller) {
  engine::Animator* a = animator.get();
  std::shared_ptr<engine::AnimatorOverrideController> found;
  for (const auto& [base, o] : cache.proxyControllers)
    if (base == controller) found = o;
  if (!found || !a) return;
  subBefore.Publish(found.get());
  // This copy keeps the replaced controller alive until the listeners of subAfter have received
  // its pointer, even if the animator held the last other reference.
  std::shared_ptr<engine::RuntimeAnimatorController> previous = a->runtimeAnimatorController;
  a->runtimeAnimatorController = found;
  current.runtimes = found->baseController();
  current.overrides = found;
  subAfter.Publish(previous.get());
}

// ApplyMotion comes last because it reads the two clip maps that the other steps refresh.
void AvatarAnimatorController::Apply() {
  ApplyPersona();
  ApplyClothes();
  ApplyMotion();
}

// Takes the first proxy that matches both the base controller's name and the persona; without a
// match the earlier map stays.
void AvatarAnimatorController::ApplyPersona() {
  if (!cache.personas || !current.runtimes) return;
  for (const auto& proxy : cache.personas->proxies) {
    if (proxy.controllerName == current.runtimes->name && proxy.presetName == current.persona) {
      current.personaReplacer = ToMap(proxy.pairs);
      return;
    }
  }
}

void AvatarAnimatorController::ApplyClothes() {
  const AnimationClipOverrider* clothes = current.clothes.get();
  // With no clothes the map becomes empty, so that ApplyMotion falls back to the persona's clips
  // or the controller's own.
  current.clothesReplacer = clothes ? ToMap(clothes->pairs) : ClipMap{};
}

// The play assets' pairs link a key to the controller's own clip, and that clip's name is the slot
// to override. For a pair ("idle", clip "idle_base"), a clothes clip under "idle" replaces
// "idle_base"; failing that, a persona clip under "idle" does.
void AvatarAnimatorController::ApplyMotion() {
  if (!current.overrides || !current.runtimes) return;
  auto it = cache.proxyOverriders.find(current.runtimes->name);
  if (it == cache.proxyOverriders.end()) return;
  for (const auto& [key, own] : it->second) {
    if (!own) continue;
    if (Find(current.clothesReplacer, key)) ReplaceClip(own->name, FindShared(current.clothesReplacer, key));
    else if (Find(current.personaReplacer, key)) ReplaceClip(own->name, FindShared(current.personaReplacer, key));
    else ReplaceClip(own->name, nullptr);
  }
}

void AvatarAnimatorController::ReplaceClip(std::string_view cname, std::shared_ptr<const engine::AnimationClip> clip) {
  if (engine::Animator* a = animator.get()) AvatarAnimatorControllerUtility::ReplaceClip(*a, cname, std::move(clip));
}

// A plain controller has no override slots, so the cast fails and the call changes nothing.
void AvatarAnimatorControllerUtility::ReplaceClip(engine::Animator& animator, std::string_view cname,
                                                  std::shared_ptr<const engine::AnimationClip> clip) {
  auto* over = dynamic_cast<engine::AnimatorOverrideController*>(animator.runtimeAnimatorController.get());
  if (!over) return;
  over->SetOverride(cname, std::move(clip));
  // The states keep their times across the swap; an active animator shows the new pose now.
  animator.Update(0);  // does nothing while the animator is inactive
}

}  // namespace avs
