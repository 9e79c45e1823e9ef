#include "engine/core/AtomicFile.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "scene/AvatarSceneManager.h"
#include "vrm/VrmExporter.h"
#include "vrm/VrmPlimoRuntime.h"

namespace avs {

void AvatarSceneManager::SaveAvatarAsVrm(std::string_view command) {
  const std::string args(command);
  auto fail = [&](const std::string& why) {
    engine::Debug::LogError("SaveAvatarAsVrm: " + why + ": " + engine::LogText::Quoted(command));
    Send(Error("SaveAvatarAsVrm", args, why));
  };
  const Avatar* avatar = avatar_ ? avatar_->current() : nullptr;
  if (!avatar) return fail("no current avatar");
  auto bytes = VrmExporter::Export(*avatar);
  if (!bytes) return fail(bytes.error());
  std::string error;
  if (!engine::AtomicFile::Write(args, *bytes, &error)) return fail(error);
  Send(Complete("SaveAvatarAsVrm", args));
}

void AvatarSceneManager::LoadVrmRuntime(std::string_view command) {
  const std::string args(command);
  auto c = updater_->ParseCommand(command, AvatarUpdateCommand::Type::LoadVrmRuntime, avatar_->currentIndex());
  if (!c) {
    Send(Error("LoadVrmRuntime", args, c.error()));
    return;
  }
  LoadAvatar(*c, vrmRuntime_, "LoadVrmRuntime", args, true);
}

}  // namespace avs
