/*
 * Distributes avatar parts, colours and facial input to the head, eyes, mouth, palette, clothes
 * and hair. A part update runs OnPreUpdateParts, ReplaceParts for a part, then OnUpdateParts; the
 * three share binder_, which holds mesh binding back until the end. These steps do nothing until
 * Build has succeeded, whereas the face setters and Step check just the component they need. The
 * two static helpers carry blend-shape tuples from a part's bags to the avatar's by renderer
 * object name.
 */
#include "parts/blendshapes/AvatarShapeShifter.h"

#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/springbone/SpringBone.h"
#include "parts/accessories/AccessoryCap.h"
#include "parts/accessories/AccessoryController.h"

namespace avs {

const engine::TypeInfo& AvatarShapeShifter::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<AvatarShapeShifter>("AvatarShapeShifter")
                                        .Base<engine::Behaviour>()
                                        .Field("root", &AvatarShapeShifter::root)
                                        .Field("head", &AvatarShapeShifter::head)
                                        .Field("eyes", &AvatarShapeShifter::eyes)
                                        .Field("mouth", &AvatarShapeShifter::mouth)
                                        .Field("palette", &AvatarShapeShifter::palette)
                                        .Field("clothes", &AvatarShapeShifter::clothes)
                                        .Field("hair", &AvatarShapeShifter::hair)
                                        .Build();
  return t;
}

engine::GameObject& AvatarShapeShifter::modelRoot() const {
  engine::GameObject* r = root.get();
  return r ? *r : gameObject();
}

bool AvatarShapeShifter::Build() {
  // All six are checked before the first is built, so a missing one leaves none of them half set
  // up and built_ stays false.
  if (!head || !eyes || !mouth || !palette || !clothes || !hair) {
    engine::Debug::LogError("AvatarShapeShifter: \"" + gameObject().name() +
                            "\" lacks its head, eyes, mouth, palette, clothes or hair component; parts are not applied");
    return false;
  }
  engine::GameObject& r = modelRoot();
  head->Build(r);
  eyes->Build(r);
  mouth->Build(r);
  palette->Build();
  hair->Build(r);
  clothes->Build(r);
  built_ = true;
  return true;
}

// The five components take the part before blend shapes are touched. The part's bags then have to
// be handed over before ApplyBlendShape, so that it works with the new tuples, and the material
// overrides come last.
void AvatarShapeShifter::ReplaceParts(const IHeadParts& parts) {
  if (!built_) return;
  head->Replace(parts, binder_);
  eyes->Replace(parts, binder_);
  mouth->Replace(parts, binder_);
  clothes->Replace(parts, binder_);
  hair->Replace(parts, binder_);
  const auto& bags = parts.BlendShapeTargets();
  head->UpdateBlendShapeTargets(bags);
  eyes->UpdateBlendShapeTargets(bags);
  mouth->UpdateBlendShapeTargets(bags);
  head->ApplyBlendShape();
  eyes->ApplyBlendShape();
  mouth->ApplyBlendShape();
  head->OvrrideMaterials();
  mouth->OvrrideMaterials();
}

void AvatarShapeShifter::OnPreUpdateParts(const engine::GameObject&) {
  if (!built_) return;
  binder_.Hold();
  hair->SetCap(AvatarHair::Reshape{});
}

void AvatarShapeShifter::OnUpdateParts(const AccessoryController* accessories) {
  if (!built_) return;
  binder_.Bind();
  // The first cap in point order decides, and it has to be set before hair->Reflesh below. With no
  // cap, or a null controller, the empty reshape from OnPreUpdateParts stays in force.
  if (accessories)
    for (const auto& entry : accessories->accessaries())
      if (auto* cap = dynamic_cast<AccessoryCap*>(entry.accessory.get())) {
        hair->SetCap(cap->reshape());
        break;
      }
  head->Reflesh();
  eyes->Reflesh();
  palette->Reflesh();
  clothes->Reflesh();
  hair->Reflesh();
}

void AvatarShapeShifter::SetBustScale(const std::string& key) {
  if (built_) clothes->SetBustScale(key);
}

void AvatarShapeShifter::SetColor(PartsType partsType, const ColorProxy& color) {
  if (built_) palette->SetColor(partsType, color);
}

// The face: blinks and gaze go to the eyes, mouth values to the mouth, emotions and a motion's
// facial commands and events to both, the eyes first.
void AvatarShapeShifter::SetBlink(float left, float right) {
  // Like the other face setters, this tests the reference instead of built_, so a missing
  // component is skipped and the rest still react.
  if (AvatarEyes* e = eyes.get()) e->SetBlink(left, right);
}
void AvatarShapeShifter::SetMouthWeight(std::string_view key, float value) {
  if (AvatarMouth* m = mouth.get()) m->SetMouthWeight(key, value);
}
void AvatarShapeShifter::SetEmotion(EmotionType emotion, EmotionSubType sub) {
  if (AvatarEyes* e = eyes.get()) e->SetEmotion(emotion, sub);
  if (AvatarMouth* m = mouth.get()) m->SetEmotion(emotion, sub);
}
void AvatarShapeShifter::SetExtra(const AnimationCommand& command) {
  if (AvatarEyes* e = eyes.get()) e->SetExtra(command);
  if (AvatarMouth* m = mouth.get()) m->SetExtra(command);
}
void AvatarShapeShifter::SetFacialEvent(const FacialEvent& event) {
  if (AvatarEyes* e = eyes.get()) e->SetFacialEvent(event);
  if (AvatarMouth* m = mouth.get()) m->SetFacialEvent(event);
}
void AvatarShapeShifter::SetGaze(bool active) {
  if (AvatarEyes* e = eyes.get()) e->SetGaze(active);
}

void AvatarShapeShifter::Step(float dt) {
  // A component may have no proxy, so both are tested before ticking.
  if (AvatarHead* h = head.get(); h && h->proxy()) h->proxy()->Tick(dt);
  if (AvatarEyes* e = eyes.get(); e && e->proxy()) e->proxy()->Tick(dt);
  if (AvatarMouth* m = mouth.get(); m && m->proxy()) m->proxy()->Tick(dt);
}

void AvatarShapeShifter::ForceDynamics(int iterations, float time) {
  engine::SpringBone::ForceDynamics(gameObject(), iterations, time);
}

// The bags are copied: changing tuples in the result does not alter the presets, though the
// renderer references still lead to the same meshes.
std::vector<BlendShapeBag> AvatarShapeShifter::GetBlendShapeBags() const {
  std::vector<BlendShapeBag> out;
  if (const AvatarHead* h = head.get()) out.insert(out.end(), h->preset.blendShapeTargets.begin(), h->preset.blendShapeTargets.end());
  if (const AvatarEyes* e = eyes.get()) out.insert(out.end(), e->preset.blendShapeTargets.begin(), e->preset.blendShapeTargets.end());
  if (const AvatarMouth* m = mouth.get())
    out.insert(out.end(), m->preset.blendShapeTargets.begin(), m->preset.blendShapeTargets.end());
  return out;
}

// The first bag with a matching name wins, and its whole tuple list replaces the target's, even
// when it is empty.
void AvatarShapeShifter::TakeTuples(const std::vector<BlendShapeBag>& bags, std::vector<BlendShapeBag>& targets) {
  for (BlendShapeBag& target : targets) {
    const auto* own = target.skin.get();
    if (!own) continue;
    for (const BlendShapeBag& bag : bags)
      if (const auto* r = bag.skin.get(); r && r->gameObject().name() == own->gameObject().name()) {
        target.tuples = bag.tuples;
        break;
      }
  }
}

// Example: with addresses A and B in the books and a part bag holding only B at index 5, the
// target becomes an empty tuple followed by B at 5. The placeholder keeps tuple positions in step
// with the addresses, and BlendShapeProxy::Resolve logs and skips it.
bool AvatarShapeShifter::UpdateBlendShapeTargets(const std::vector<const BlendShapeAddressBook*>& books,
                                                 const std::vector<BlendShapeBag>& bags,
                                                 std::vector<BlendShapeBag>& targets) {
  bool changed = false;
  for (BlendShapeBag& target : targets) {
    const engine::SkinnedMeshRenderer* own = target.skin.get();
    if (!own) continue;
    const BlendShapeBag* match = nullptr;
    for (const BlendShapeBag& bag : bags)
      if (const auto* r = bag.skin.get(); r && r->gameObject().name() == own->gameObject().name()) {
        match = &bag;
        break;
      }
    if (!match) continue;
    std::vector<BlendShapeTuple> tuples;
    for (const BlendShapeAddressBook* book : books) {
      // A null book adds no placeholders, so the tuples of later books move up.
      if (!book) continue;
      for (const BlendShapeAddress& address : book->addresses) {
        const BlendShapeTuple* found = nullptr;
        for (const BlendShapeTuple& t : match->tuples)
          if (!t.empty() && t.key == address.key) {
            found = &t;
            break;
          }
        if (!found) engine::Debug::LogError("key not found: " + address.key);
        tuples.push_back(found ? *found : BlendShapeTuple{});
      }
    }
    // A matched bag is replaced whole and counts as changed, even if the tuples come out the same
    // or there are no books.
    target.tuples = std::move(tuples);
    changed = true;
  }
  return changed;
}

}  // namespace avs
