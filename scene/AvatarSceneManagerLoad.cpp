// The avatar load sequence of the scene manager: descriptions, model loads, parts.
#include <algorithm>

#include "assets/LoaderUtility.h"
#include "assets/OrderableLoaderManager.h"
#include "assets/PartsAssetData.h"
#include "common/AvatarPrefabStatus.h"
#include "engine/content/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/json/JsonRecord.h"
#include "engine/log/Debug.h"
#include "scene/AvatarSceneManager.h"
#include "view/AvatarViewCoordinator.h"
#include "common/Utility.h"

#include "assets/VrmAssetCatalog.h"

namespace avs {

// One part of a description while it loads.
struct PartsLoad {
  PartsAssetData data;
  // The same asset that data receives, kept under its prefab type. It keeps the prefab alive while
  // PartsRoutine hands raw pointers to SetParts.
  std::shared_ptr<engine::Prefab> prefab;
};

namespace {

// Paired by index with the methods table in BuildUpdater: entry 1, SetHairColor, calls
// M::SetHairColor. The loop there is bounded by this array, so a name added here needs its method
// at the same position there.
const char* const kSetterNames[] = {"Key",        "SetHairColor", "SetSkinColor", "SetBoneScale",     "SetBustScale",
                                    "SetPersona", "SetEmotion",   "SetGender",    "SetPlay",          "SetGaze",
                                    "SetTrackerActive", "SetAvatarActive", "SetMimic"};

}  // namespace

// Must run before any load or update command, since those parse and execute through updater_. The
// updater gets two things: a name-to-setter map, and a callback that sends the parts of a command
// to UpdateParts.
void AvatarSceneManager::BuildUpdater() {
  using M = AvatarSceneManager;
  using Method = engine::Result<void> (M::*)(std::string_view);
  static const Method methods[] = {&M::KeySetter,  &M::SetHairColor, &M::SetSkinColor, &M::SetBoneScale,
                                   &M::SetBustScale, &M::SetPersona, &M::SetEmotion,   &M::SetGender,
                                   &M::SetPlay,    &M::SetGaze,      &M::SetTrackerActive, &M::SetAvatarActive,
                                   &M::SetMimic};
  std::vector<std::pair<std::string, AvatarUpdateController::Setter>> map;
  for (size_t i = 0; i < std::size(kSetterNames); ++i) {
    Method m = methods[i];
    // The member pointer is captured by value, so each entry keeps its own method after the loop
    // moves on.
    map.emplace_back(kSetterNames[i], [this, m](std::string_view arg) { return (this->*m)(arg); });
  }
  updater_ = &gameObject().AddComponent<AvatarUpdateController>();
  updater_->Build(map, [this](const AvatarUpdateCommand& c, auto onComplete, auto onError) {
    UpdateParts(c, std::move(onComplete), std::move(onError));
  });
}

void AvatarSceneManager::LoadAvatarModel(std::string_view command) {
  const std::string args(command);
  auto c = updater_->ParseCommand(command, AvatarUpdateCommand::Type::LoadAvatar, avatar_->currentIndex());
  if (!c) {
    Send(Error("LoadAvatarModel", args, c.error()));
    return;
  }
  // The loader is wrapped twice: first to respect the command's order, then to deliver a built
  // game object, which is what LoadAvatar takes.
  auto ordered = LoaderUtility::ToOrderable(*assetLoader_, c->order, scene());
  LoadAvatar(*c, LoaderUtility::ToPrefabable(ordered, scene()), "LoadAvatarModel", args, true);
}

// Shared by LoadAvatarModel and LoadVrmRuntime, which differ in the loader they pass. It works in
// two stages: the model is loaded, built and put in its slot, then the updater runs the rest of
// the command on it. Complete is sent only after the second stage; method and args are kept to
// name the command in the reply.
void AvatarSceneManager::LoadAvatar(const AvatarUpdateCommand& c, std::shared_ptr<IPrefabLoader> loader,
                                    std::string method, std::string args, bool autoActive) {
  engine::Ref<AvatarSceneManager> self(this);
  // Held weakly because the slot can disappear while the model loads; the callbacks lock it again
  // and report an error if it is gone.
  const std::weak_ptr<AvatarManager::Slot> weakSlot = avatar_->SlotHandle(c.slot);
  // The caller's command is a local that ends when this function returns, so the callbacks share a
  // copy.
  auto command = std::make_shared<AvatarUpdateCommand>(c);
  auto fail = [self, method, args, command](const std::string& message) {
    // Comes before the manager test, so the tickets are released even when nobody is left to send
    // the error.
    command->ReleasePartTickets();
    if (self) self->Send(self->Error(method, args, message));
  };
  loader->Load(
      c.assetPath, c.assetName,
      [self, weakSlot, command, method, args, autoActive, fail](engine::GameObject& model) {
        if (!self) return;
        auto slot = weakSlot.lock();
        // Stays empty while all is well. Each later step runs only if it is still empty, so the
        // first problem is the one reported and the model is destroyed in one place.
        std::string problem;
        if (!slot) problem = "avatar slot " + std::to_string(command->slot) + " is gone";
        else if (!self->common_) problem = "common asset not loaded";
        Avatar* avatar = nullptr;
        if (problem.empty()) {
          // Has to come before BuildAvatarFrom, which rejects a model without an Avatar component.
          self->PreBuildForVrm(model, command->assetPath, command->assetName);
          avatar = self->BuildAvatarFrom(model);
          if (!avatar) problem = command->assetPath + ";" + command->assetName + " is not a complete avatar model";
        }
        if (!problem.empty()) {
          // The model has not reached a slot at this point, so it is destroyed here.
          Utility::DestroyWithSafeName(model);
          fail(problem);
          return;
        }
        // The order matters: UpdateParts finds the avatar through its slot, and the setters act on
        // the current avatar, so the slot must be filled and made current before the command
        // executes.
        slot->SetAvatar(avatar);
        self->subLoadAvatarModelComplete.Publish(engine::Ref<Avatar>(avatar));
        slot->SetCurrent();
        self->updater_->ExecuteCommand(
            *command,
            [self, weakSlot, method, args, autoActive, fail] {
              // Looked up again rather than reusing the avatar built above, because the slot may
              // have been emptied or refilled while the parts loaded.
              auto slot = weakSlot.lock();
              Avatar* placed = slot ? slot->avatar() : nullptr;
              if (!self) return;
              if (!placed) return fail("avatar slot is empty");
              self->subUpdateAllPartsComplete.Publish(engine::Ref<Avatar>(placed));
              placed->SetActive(autoActive);
              self->Send(self->Complete(method, args));
            },
            [self, method, args](const std::string& message) {
              if (self) self->Send(self->Error(method, args, message));
            });
      },
      fail);
  // The parts load once the model is built; their bundles are read meanwhile, after the model's.
  if (c.parts && assetLoader_)
    for (const auto& part : *c.parts) assetLoader_->Prefetch(part.bundle);
}

void AvatarSceneManager::PreBuildForVrm(engine::GameObject& model, const std::string& assetPath,
                                        const std::string& assetName) {
  // A model that brings its own Avatar keeps its settings. Others get a reset one, which stays at
  // its reset values when there is no catalogue.
  if (model.GetComponent<Avatar>()) return;
  Avatar& avatar = model.AddComponent<Avatar>();
  avatar.Reset();
  // The VRM asset catalogue of the common asset gives the models of the bundles their status and
  // view preset (its default preset to models it does not list).
  const auto catalog = common_ ? std::dynamic_pointer_cast<const VrmAssetCatalog>(common_->vrmAssetCatalog) : nullptr;
  if (!catalog) return;
  engine::Debug::Log("prebuild for vrm...");
  avatar.PreBuild(catalog->Get(assetPath, assetName));
}

// Returns null if the model has no Avatar, the common asset is missing or Build fails; the caller
// then destroys the model. The view is built before Init and initialised after it, because
// InitViewOf needs the coordinator that BuildViewOf adds.
Avatar* AvatarSceneManager::BuildAvatarFrom(engine::GameObject& model) {
  Avatar* avatar = model.GetComponent<Avatar>();
  if (!avatar || !common_) return nullptr;
  if (!avatar->Build(*common_)) return nullptr;  // a parts template without its controllers
  avatar->LazyBuild(lazy_->current().avatar());
  WatchEffectsOf(*avatar);
  engine::Ref<AvatarSceneManager> self(this);
  avatar->Own(avatar->OnNofityActive().Subscribe([self](const bool& active) {
    // Without a common asset the flag stays set, so a later activation tries again. Once the loads
    // have been started it is cleared, and further activations start none.
    if (!self || !active || !self->state_.isAvatarActiveFirst || !self->common_) return;
    const auto lazy = self->common_->lazy;
    for (const auto& loader : lazy)
      if (loader.load == AvatarLazyAsset::LoadType::OnAvatarActive) self->LoadLazy(loader);
    self->state_.isAvatarActiveFirst = false;
  }));
  BuildViewOf(*avatar);
  avatar->Init();
  InitViewOf(*avatar);
  return avatar;
}

void AvatarSceneManager::UpdateAllParts(std::string_view command) {
  const std::string args(command);
  auto c = updater_->ParseCommand(command, AvatarUpdateCommand::Type::UpdateParts, avatar_->currentIndex());
  if (!c) {
    Send(Error("UpdateAllParts", args, c.error()));
    return;
  }
  AvatarManager::Slot* slot = avatar_->currentSlot();
  if (!slot || !slot->exist()) {
    // The command will not be executed, so its tickets are given back here.
    c->ReleaseTickets();
    Send(Error("UpdateAllParts", args, "avatar slot is empty"));
    return;
  }
  slot->SetCurrent();
  const int index = c->slot;
  engine::Ref<AvatarSceneManager> self(this);
  updater_->ExecuteCommand(
      *c,
      [self, index, args] {
        if (!self) return;
        // Found again by index, as the slot may have changed while the parts loaded.
        AvatarManager::Slot* s = (*self->avatar_)[index];
        Avatar* avatar = s ? s->avatar() : nullptr;
        if (!avatar) return self->Send(self->Error("UpdateAllParts", args, "avatar slot is empty"));
        self->subUpdateAllPartsComplete.Publish(engine::Ref<Avatar>(avatar));
        avatar->SetActive(true);
        self->Send(self->Complete("UpdateAllParts", args));
      },
      [self, args](const std::string& message) {
        if (self) self->Send(self->Error("UpdateAllParts", args, message));
      });
}

void AvatarSceneManager::UpdateParts(const AvatarUpdateCommand& c, AvatarUpdateController::OnComplete onComplete,
                                     AvatarUpdateController::OnError onError) {
  std::vector<std::shared_ptr<PartsLoad>> parts;
  // The command must carry a parts list here. Each entry is shared so that loader callbacks can
  // watch it weakly while the routine owns it.
  for (const auto& p : *c.parts)
    parts.push_back(std::make_shared<PartsLoad>(PartsLoad{PartsAssetData(p.header, p.bundle, p.prefab, p.option, p.order), {}}));
  // The update belongs to the avatar in the slot now, not to whatever the slot holds when the parts arrive.
  AvatarManager::Slot* slot = (*avatar_)[c.slot];
  engine::Ref<Avatar> issuedFor(slot ? slot->avatar() : nullptr);
  scene().StartRoutine(*this, PartsRoutine(std::move(parts), avatar_->SlotHandle(c.slot), issuedFor,
                                           std::move(onComplete), std::move(onError)));
}

// Puts all the parts on or none of them. With three parts of which the second fails, it still
// waits for all three, then reports the second's error and leaves the avatar as it was. Arguments
// are taken by value because the coroutine outlives the call that starts it.
engine::Routine AvatarSceneManager::PartsRoutine(std::vector<std::shared_ptr<PartsLoad>> parts,
                                                 std::weak_ptr<AvatarManager::Slot> slot, engine::Ref<Avatar> issuedFor,
                                                 AvatarUpdateController::OnComplete onComplete,
                                                 AvatarUpdateController::OnError onError) {
  for (const auto& part : parts) {
    // If the routine ends early, a late callback finds nothing to lock and does nothing.
    std::weak_ptr<PartsLoad> weak = part;
    LoaderUtility::ToOrderable(*assetLoader_, part->data.order, scene())
        ->Load(
            part->data.assetBundle, part->data.assetName, AssetKind::Template,
            [weak](std::shared_ptr<engine::Asset> model) {
              auto p = weak.lock();
              if (!p) return;
              // An asset that loads but is not a prefab counts as an error, named by bundle and
              // asset.
              p->prefab = std::dynamic_pointer_cast<engine::Prefab>(model);
              if (p->prefab) p->data.SetModel(std::move(model));
              else p->data.SetError(p->data.assetBundle + ";" + p->data.assetName);
            },
            [weak](const std::string& error) {
              if (auto p = weak.lock()) p->data.SetError(error);
            });
  }
  // Relies on each load ending in SetModel or SetError. An empty list passes at once.
  co_await engine::WaitUntil([&parts] {
    return std::all_of(parts.begin(), parts.end(), [](const auto& p) { return p->data.done; });
  });
  // With several failures, the first in list order is reported.
  for (const auto& part : parts)
    if (part->data.isError()) {
      onError(part->data.error);
      co_return;
    }
  auto s = slot.lock();
  Avatar* avatar = s ? s->avatar() : nullptr;
  if (!avatar) {
    onError("avatar slot is empty");
    co_return;
  }
  // The slot may hold a different avatar by now; parts requested for the old one must not go on
  // it.
  if (avatar != issuedFor.get()) {
    onError("the avatar was replaced before its parts arrived");
    co_return;
  }
  // These are raw pointers into parts, which must stay alive until SetParts returns.
  std::vector<AvatarManager::PartToPut> puts;
  puts.reserve(parts.size());
  for (const auto& part : parts) puts.push_back({part->prefab.get(), &part->data.options});
  avatar_->SetParts(*avatar, puts);
  onComplete();
}

// Repeats the PreBuild, Init and InitViewOf order of a fresh load on the current avatar. Bad JSON
// is caught before anything is touched.
void AvatarSceneManager::ReInitAvatar(std::string_view command) {
  auto status = engine::json::FromText<AvatarPrefabStatus>(command);
  if (!status) {
    engine::Debug::LogError("ReInitAvatar: " + status.error());
    return;
  }
  Avatar* avatar = CurrentAvatarFor("ReInitAvatar");
  if (!avatar) return;
  avatar->PreBuild(status->status);
  if (AvatarViewCoordinator* view = ViewOf(avatar)) view->PreBuild(status->view);
  avatar->Init();
  InitViewOf(*avatar);
}

// Also copes with a missing avatar manager. The null result is already logged, so callers can
// simply stop.
Avatar* AvatarSceneManager::CurrentAvatarFor(std::string_view command) const {
  Avatar* avatar = avatar_ ? avatar_->current() : nullptr;
  if (!avatar) engine::Debug::LogError(std::string(command) + ": no current avatar; ignored");
  return avatar;
}

void AvatarSceneManager::ReloadShadersOf(Avatar& avatar) {
  if (!common_) return;
  // The name lookup holds its own reference and tests it on each call, so it does not depend on
  // common_ staying the same.
  engine::Ref<AvatarCommonAsset> common = common_;
  assetLoader_->ReloadShader(avatar.gameObject(), [common](const std::string& name) {
    return common ? common->FindShader(name) : nullptr;
  });
}

}  // namespace avs
