// The scene manager's stream effects: gifts (EffectController) and karaoke (SingaroController).
#include "avatar/Avatar.h"
#include "effects/GiftEffectCracker.h"
#include "engine/content/DataAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/render/Camera.h"
#include "motion/AvatarEffectController.h"
#include "scene/AvatarSceneManager.h"
#include "view/AvatarViewCoordinator.h"
#include "view/LightController.h"
#include "view/PostEffectManager.h"

namespace avs {

namespace {

// The animators' tempo parameter: the motion-trigger table's "speed" entry.
std::string SpeedParameterOf(const AvatarCommonAsset* common) {
  const engine::DataAsset* table = common ? common->motionTriggerProxy.get() : nullptr;
  if (table) {
    const nlohmann::json& j = table->json;
    const nlohmann::json* fields = j.contains("fields") && j["fields"].is_object() ? &j["fields"] : &j;
    if (fields->is_object() && fields->contains("speed") && (*fields)["speed"].is_string())
      return (*fields)["speed"].get<std::string>();
  }
  return "Speed";
}

}  // namespace

void AvatarSceneManager::BuildEffects() {
  effect_ = std::make_unique<EffectController>(scene());
  singaro_ = std::make_unique<SingaroController>(scene());
  Own(lazy_->OnUpdate().Subscribe([this](const AvatarLazyAsset::Cache& cache) { OnLazyEffects(cache); }));
  // The gift runtime's screen effect is the main camera's post effect.
  Own(effect_->OnScreenEffect().Subscribe([this](const std::shared_ptr<engine::Material>& material) {
    if (PostEffectManager* post = postEffect()) post->SetMaterial(material);
  }));
  Own(effect_->OnGiftSpawn().Subscribe([this](const engine::Ref<GiftObject>& obj) {
    GiftObject* o = obj.get();
    if (!o || !o->reloadShader || !common_) return;
    engine::Ref<AvatarCommonAsset> common = common_;
    assetLoader_->ReloadShader(
        o->gameObject(), [common](const std::string& name) { return common ? common->FindShader(name) : nullptr; });
  }));
  Own(singaro_->OnSpawn().Subscribe([this](const engine::Ref<SingaroEffect>& ref) {
    SingaroEffect* e = ref.get();
    if (!e) return;
    if (e->reloadShader && common_) {
      engine::Ref<AvatarCommonAsset> common = common_;
      assetLoader_->ReloadShader(
          e->gameObject(), [common](const std::string& name) { return common ? common->FindShader(name) : nullptr; });
    }
    if (e->type == SingaroEffect::ParentType::Camera) {
      if (engine::Camera* camera = engine::Camera::Main(scene())) e->SetParent(&camera->transform());
    } else if (SingaroEffectManager* stage = singaro_->effectRuntime()) {
      e->SetParent(&stage->transform());
    }
  }));
}

void AvatarSceneManager::OnLazyEffects(const AvatarLazyAsset::Cache& cache) {
  if (cache.gift && !effect_->isGiftReady()) effect_->Init(cache.gift);
  if (cache.singaro && !singaro_->isReady()) singaro_->Init(cache.singaro, SpeedParameterOf(common_.get()));
}

void AvatarSceneManager::WatchEffectsOf(Avatar& avatar) {
  // Every motion the avatar plays reaches the karaoke stage effects and the light animations (the
  // light controller comes with the first common asset, so it is looked up when the motion plays).
  SingaroController* singaro = singaro_.get();
  avatar.Own(avatar.OnPlayTrigger().Subscribe([this, singaro](const Trigger& t) {
    singaro->SetMotionTrigger(t.origin);
    if (LightController* lights = lightCtrl()) lights->SetMotionTrigger(t.origin);
  }));
  // A cracker's burst shows its screen effect while its first phase lasts.
  EffectController* effect = effect_.get();
  avatar.Own(avatar.OnEffect().Subscribe([effect](const AvatarEffect& e) {
    auto* cracker = dynamic_cast<GiftEffectCracker*>(e.obj.get());
    if (!cracker || e.effect != GiftEffect::Cracker) return;
    if (e.phase == 0)
      effect->SetScreenEffect(cracker->status.postEffect, cracker);
    else if (e.phase == 1)
      effect->SetScreenEffect(nullptr);
  }));
}

void AvatarSceneManager::ClearEffects() {
  // The gift runtime, its screen effect, the karaoke asset and its live stage effects all belong to
  // the common asset that goes.
  effect_->OnDiscard();
  singaro_->OnDiscard();
}

void AvatarSceneManager::InitGifting(std::string_view command) { effect_->InitGifting(command); }

void AvatarSceneManager::SetEffectTrigger(std::string_view command) { effect_->SetEffectTrigger(command); }

void AvatarSceneManager::InitSingaro(std::string_view command) {
  Avatar* avatar = CurrentAvatarFor("InitSingaro");
  if (!avatar) return;
  const std::optional<SingaroController::Command> c = singaro_->ParseCommand(command);
  if (!c) return;
  engine::Ref<Avatar> target(avatar);
  singaro_->Start(*c, avatar->mimic(), [this, target](const SingaroController::Command& cmd, MimicMode mode) {
    Avatar* a = target.get();
    if (!a) return;
    a->SetPlay(cmd.play);
    // The camera takes the view through the avatar's coordinator, which passes it on to the gadgets.
    if (AvatarViewCoordinator* view = ViewOf(a)) view->SetView(static_cast<CameraController::View>(cmd.view));
    a->SetBeat(cmd.speed);
    a->SetMimic(mode);
    // The stage lights take the mode's first set-up, and their animations the song's tempo.
    if (LightController* lights = lightCtrl()) {
      lights->SetLight(static_cast<LightController::Mode>(cmd.light), 0);
      lights->SetBeat(SpeedParameterOf(common_.get()), cmd.speed);
    }
  });
}

}  // namespace avs
