// The scene manager's photo booth: the booth commands and the routine that loads, places, poses
// and frames a group of avatars.
#include <memory>
#include <vector>

#include "assets/LoaderUtility.h"
#include "capture/PhotoBoothController.h"
#include "engine/log/Debug.h"
#include "engine/math/Euler.h"
#include "engine/time/Routine.h"
#include "scene/AvatarSceneManager.h"
#include "view/CameraController.h"

namespace avs {

namespace {

// The method name under which booth avatars report their loads. PhotoBoothProc counts results by
// it, so it must differ from the names of other commands.
constexpr const char* kBoothLoad = "#PhotoBoothProc";

}  // namespace

void AvatarSceneManager::BuildPhotoBooth() {
  photoBooth_ = std::make_unique<PhotoBoothController>();
  Own(lazy_->OnUpdate().Subscribe([this](const AvatarLazyAsset::Cache& cache) {
    // Runs on each lazy update; the cast gives null when the cache holds no PhotoBoothVariant.
    photoBooth_->Init(std::dynamic_pointer_cast<const PhotoBoothVariant>(cache.photoBooth));
  }));
}

void AvatarSceneManager::InitPhotoBooth(std::string_view command) {
  // There is no camera controller before the first common asset, so Default stands in as the mode
  // handed to the booth.
  const CameraController::Mode current = cameraCtrl_ ? cameraCtrl_->current() : CameraController::Mode::Default;
  photoBooth_->Start(command == "true", current, [this](CameraController::Mode mode) {
    if (cameraCtrl_) cameraCtrl_->SetMode(mode);
  });
  // Done for start and stop alike. It expires the slot handles of a running PhotoBoothProc, which
  // then reports an Error.
  avatar_->Init(1);
}

void AvatarSceneManager::PushPhotoBoothAvatar(std::string_view command) {
  photoBooth_->PushAvatar(std::string(command));
}

void AvatarSceneManager::ClearPhotoBoothAvatar() { photoBooth_->ClearAvatar(); }

void AvatarSceneManager::LoadPhotoBooth(std::string_view command) {
  const std::string args(command);
  scene().StartRoutine(*this, PhotoBoothProc(photoBooth_->ParseCommand(args)));
}

// The request is taken by value so that it lives in the coroutine frame across every wait.
engine::Routine AvatarSceneManager::PhotoBoothProc(PhotoBoothController::Command request) {
  const std::string args = request.presetName;
  // A request that arrives before the booth content is held here until the content is ready.
  if (!photoBooth_->isReady()) co_await engine::WaitUntil([this] { return photoBooth_->isReady(); });
  const PhotoBoothPreset* found = photoBooth_->GetPreset(request);
  if (!found) {
    Send(Error("LoadPhotoBooth", args, "preset not found: " + args));
    co_return;
  }
  const PhotoBoothPreset preset = *found;  // the content may be replaced while the loads run
  const int count = photoBooth_->GetCount(preset, request);
  // Slots follow the preset's places, not the number of loads: four places give four slots, and an
  // empty preset still gets one.
  const int places = std::max<int>(1, static_cast<int>(preset.avatars.size()));
  avatar_->Init(places);
  // The slots of this registry: a reset while the loads run (InitPhotoBooth, ClearCommon) ends
  // the routine instead of posing avatars that are gone.
  std::vector<std::weak_ptr<AvatarManager::Slot>> slots;
  slots.reserve(static_cast<size_t>(places));
  for (int i = 0; i < places; ++i) slots.push_back(avatar_->SlotHandle(i));
  // A weak handle expires when the registry drops its slot, so one expired handle is enough to
  // show a reset.
  const auto registryKept = [this, &slots] {
    for (const auto& s : slots)
      if (s.expired()) return false;
    return true;
  };

  auto reports = std::make_shared<int>(0);
  // Subscribed before the first load, because a report can come at once, as the parse error below
  // does.
  engine::Subscription counting = subCallback.Subscribe([reports](const CbResult& r) {
    if (r.method == kBoothLoad) ++*reports;
  });
  int started = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& description = request.GetAvatar(static_cast<size_t>(i));
    // The index i ties everything together: description i loads into slot i and later takes place
    // i of the preset.
    auto c = updater_->ParseCommand(description, AvatarUpdateCommand::Type::LoadAvatar, i);
    ++started;
    if (!c) {
      Send(Error(kBoothLoad, description, c.error()));  // reported like a failed load, so counted
      continue;
    }
    auto ordered = LoaderUtility::ToOrderable(*assetLoader_, c->order, scene());
    // The last argument, autoActive, is false: avatars are switched on further down, after all
    // loads have reported.
    LoadAvatar(*c, LoaderUtility::ToPrefabable(ordered, scene()), kBoothLoad, description, false);
  }
  const int* counted = reports.get();  // a plain pointer: the frame's `reports` keeps it alive
  // With three descriptions of which one fails to parse, started is 3 and that error already
  // counts 1, so the wait ends after two more reports.
  if (*counted < started) co_await engine::WaitUntil([counted, started] { return *counted >= started; });
  counting.Reset();
  if (!registryKept()) {
    Send(Error("LoadPhotoBooth", args, "the avatar slots were reset during the booth load"));
    co_return;
  }

  if (cameraCtrl_)
    cameraCtrl_->UpdatePhotoBooth(PhotoBoothController::CameraState(preset.camera),
                                  PhotoBoothController::GetTargets(preset, *avatar_, count));
  for (int i = 0; i < count; ++i) {
    AvatarManager::Slot* slot = (*avatar_)[i];
    Avatar* avatar = slot && slot->exist() ? slot->avatar() : nullptr;
    if (!avatar) continue;  // a failed load: the place stays empty
    const PhotoBoothPreset::Avatar& place = preset.avatars[static_cast<size_t>(i)];
    avatar->SetActive(true);
    avatar->SetTransform(static_cast<AvatarTransform::Mode>(place.point), place.position,
                         engine::QuatFromEuler(place.angles), place.scale);
    avatar->SetPlay(Play::PhotoBooth);
    avatar->InvokeTriggerAdhoc(place.trigger);
  }
  co_await engine::NextFrame();
  // Checked again because the slots may have been reset during the frame just waited.
  if (!registryKept()) {
    Send(Error("LoadPhotoBooth", args, "the avatar slots were reset during the booth load"));
    co_return;
  }
  const PhotoBoothVariant::BoneDynamics dynamics = photoBooth_->dynamics();
  avatar_->ForceDynamics(dynamics.iter, dynamics.time);
  co_await engine::NextFrame();
  // Sent even if some avatars failed, since their Errors went out separately. The slots need no
  // further check, as no avatar is touched after the last wait.
  Send(Complete("LoadPhotoBooth", args));
}

}  // namespace avs
