// Fuzz target: a VRM file imported at run time as an avatar model (its GLB, the VRM extension, the
// humanoid, spring bones and the face) and a few frames of the model in the scene; the input is
// also read as a pvm container, whose VRM file is imported the same way.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/time/Player.h"
#include "scene/SceneTypes.h"
#include "vrm/PvmContainer.h"
#include "vrm/VrmPlimoRuntime.h"

namespace {

void ImportAndStep(std::span<const uint8_t> vrm, const avs::VrmPlimoData::Gltf& options) {
  engine::Player player;
  auto root = avs::VrmPlimoRuntime::Import(vrm, options, "fuzz", player.scene());
  if (!root) {
    if (root.error().empty()) __builtin_trap();
    return;
  }
  (*root)->SetActive(true);
  for (int frame = 0; frame < 3; ++frame) player.Step(1.0f / 30);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (avs::SceneTypes::Register(), engine::Debug::SetSink([](engine::LogType, std::string_view) {}), true);
  (void)registered;
  const std::span<const uint8_t> bytes(data, size);
  ImportAndStep(bytes, {});
  if (auto unpacked = avs::PvmContainer::Unpack(bytes, engine::Settings::Current().pvmPassword))
    ImportAndStep(unpacked->vrm, unpacked->record.gltf);
  return 0;
}
