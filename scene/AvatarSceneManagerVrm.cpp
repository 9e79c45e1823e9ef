/*
 * Saves the current avatar to a VRM file, loads a VRM model as an avatar, and converts VRM data
 * into a PVM buffer for the host. Loading goes through the same LoadAvatar path as other models,
 * while saving finishes within the call and conversion answers through callbacks.
 */
#include "common/VrmPlimoData.h"
#include "engine/core/AtomicFile.h"
#include "engine/json/JsonRecord.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "scene/AvatarSceneManager.h"
#include "vrm/VrmExporter.h"
#include "vrm/VrmPlimoRuntime.h"

namespace avs {

void AvatarSceneManager::SaveAvatarAsVrm(std::string_view command) {
  const std::string args(command);
  // Captures by reference, which holds because it is only called before this function returns.
  auto fail = [&](const std::string& why) {
    engine::Debug::LogError("SaveAvatarAsVrm: " + why + ": " + engine::LogText::Quoted(command));
    Send(Error("SaveAvatarAsVrm", args, why));
  };
  const Avatar* avatar = avatar_ ? avatar_->current() : nullptr;
  if (!avatar) return fail("no current avatar");
  auto bytes = VrmExporter::Export(*avatar);
  if (!bytes) return fail(bytes.error());
  // The whole command text is the file path.
  if (auto written = engine::AtomicFile::Write(args, *bytes); !written) return fail(written.error());
  Send(Complete("SaveAvatarAsVrm", args));
}

void AvatarSceneManager::LoadVrmRuntime(std::string_view command) {
  const std::string args(command);
  auto c = updater_->ParseCommand(command, AvatarUpdateCommand::Type::LoadVrmRuntime, avatar_->currentIndex());
  if (!c) {
    Send(Error("LoadVrmRuntime", args, c.error()));
    return;
  }
  // The VRM runtime stands in as the prefab loader, so slots, parts and replies work as in
  // LoadAvatarModel.
  LoadAvatar(*c, vrmRuntime_, "LoadVrmRuntime", args, true);
}

void AvatarSceneManager::ExportPvmWebGL(std::string_view command) {
  const std::string args(command);
  auto record = engine::json::FromText<VrmPlimoData>(command);
  if (!record) {
    engine::Debug::LogError("ExportPvmWebGL: " + record.error());
    return;
  }
  // The host bridge takes the container (a browser build's hook), then the host hears of it.
  engine::Ref<AvatarSceneManager> self(this);
  // Both replies carry the name SaveVrmWithCoder, not that of this method.
  vrmRuntime_->VrmToPvm(
      std::move(*record),
      [self, args](const std::vector<uint8_t>& pvm) {
        if (!self) return;
        self->toNative_->ExportPvmBufferWebGL(pvm);
        self->Send(self->Complete("SaveVrmWithCoder", args));
      },
      [self, args](const std::string& message) {
        if (self) self->Send(self->Error("SaveVrmWithCoder", args, message));
      });
}

}  // namespace avs
