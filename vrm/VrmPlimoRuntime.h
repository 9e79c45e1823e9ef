#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "assets/PrefabAssetLoader.h"
#include "common/VrmPlimoData.h"
#include "engine/content/TemplateSource.h"
#include "engine/core/Result.h"
#include "engine/core/Scene.h"
#include "engine/gltf/GlbReader.h"
#include "engine/gltf/GltfDocument.h"
#include "engine/gltf/VrmExtension.h"
#include "engine/net/WebClient.h"

namespace avs {

// Loads VRM 0.x models at run time as avatars: a plain ".vrm" file, a ".pvm" container, or a base
// URL next to which a ".json" saved-VRM record names the VRM file. Delivers the model's root with
// its Avatar added and reset, a humanoid animator from the file's humanoid bones and its spring
// bones; the record's status (".pvm", ".json") is applied to it. Every failure reaches onError
// exactly once.
class VrmPlimoRuntime final : public IPrefabLoader {
 public:
  using Bytes = std::vector<uint8_t>;

  VrmPlimoRuntime(engine::Scene& scene, engine::WebClient& web);

  void Load(const std::string& assetPath, const std::string& assetName, OnInstance onComplete,
            IAssetLoader::OnError onError) override;

  // Downloads `url`; a location named by a record fetched over http(s) passes allowFile false.
  void FetchAsync(const std::string& url, bool allowFile, std::function<void(Bytes)> onComplete,
                  IAssetLoader::OnError onError);
  // Downloads the VRM file named by `data.vrm.path` and packs it with `data` into a pvm container
  // (encrypted under the pvm password setting when `data.vrm.coder` says so). The record goes into
  // the container with an empty path. Exactly one of the callbacks runs.
  void VrmToPvm(VrmPlimoData data, std::function<void(Bytes)> onComplete, IAssetLoader::OnError onError);
  // Imports a VRM file into `scene` as an avatar model (inactive until the load places it): ReadFile
  // with the settings' limits, then Build.
  static engine::Result<engine::GameObject*> Import(std::span<const uint8_t> vrm, const VrmPlimoData::Gltf& options,
                                                    const std::string& name, engine::Scene& scene);

  // Bounds on the spring bones a file can ask for, far above what a real model carries: every listing
  // of a root bone adds the joints at and below it, and each frame tests every joint of a spring
  // against every sphere of its collider groups. Groups, roots and collider references past them
  // are left out, in the file's order.
  static constexpr size_t kMaxSpringGroups = 1024;
  static constexpr size_t kMaxColliderGroups = 4096;
  static constexpr size_t kMaxSpringJoints = 16384;
  static constexpr size_t kMaxSpringTests = size_t(1) << 20;  // (joints + 1) x (spheres + 1), summed

  // The limits of a read, taken from the settings on the engine thread.
  struct ReadLimits {
    engine::GlbReader::Options glb;
    int64_t maxImageBytes = 0;
    static ReadLimits FromSettings();
  };
  // A VRM file read as far as its bytes allow, on any thread: its document, its VRM extension and
  // its template's parse (textures decoded, meshes read). Build fails with the same text Import
  // would give for what went wrong here.
  struct FileRead {
    engine::Result<engine::GltfDocument> document = engine::Fail("not read");
    engine::VrmExtension extension;
    std::shared_ptr<engine::TemplateSource> source;  // null when the file is not a VRM model
    int maxTextureSize = 4096;
  };
  static FileRead ReadFile(std::span<const uint8_t> vrm, const VrmPlimoData::Gltf& options, const std::string& name,
                           const ReadLimits& limits);
  // Makes the model in `scene` from `read` (once: the template's source is taken over), on the
  // engine thread.
  static engine::Result<engine::GameObject*> Build(FileRead& read, const std::string& name, engine::Scene& scene);

 private:
  // A fetched file made ready for its read: the VRM file, and the record that came with it.
  struct Prepared {
    Bytes vrm;
    std::optional<VrmPlimoData> record;
  };
  using Prepare = std::function<engine::Result<Prepared>(Bytes)>;
  // Runs `prepare` (the unpacking or decryption of fetched bytes) and ReadFile on a worker, then
  // Build and, with the record `prepare` gave, the record's status, from a later Poll.
  void ReadThenBuild(Bytes fetched, Prepare prepare, std::string name, OnInstance onComplete,
                     IAssetLoader::OnError onError);

  engine::Scene& scene_;
  engine::WebClient& web_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace avs
