#pragma once
// A bundle catalogue built in code and served over loopback HTTP, with per-file faults and request
// counts: the fixture of the asset-bundle manager's tests and benchmark.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/bundles/AssetBundleManager.h"
#include "engine/bundles/BundleFormat.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/BundleWriter.h"
#include "tests/support/FaultServer.h"

namespace avs::testing {

class BundleCatalogueServer {
 public:
  using Fault = FaultServer::Fault;
  using Entries = std::vector<std::pair<std::string, std::string>>;

  bool Start() { return server_.Start(); }

  // The catalogue's platform folder URL.
  std::string BaseUrl() const { return server_.Url("/cat"); }

  // Adds or replaces bundle `name` (and rewrites the manifest). A protected bundle is stored
  // "encrypted" with Scramble, as the manifest hashes the file as served.
  void Put(const std::string& name, const Entries& entries, std::vector<std::string> dependencies = {},
           bool scrambled = false) {
    engine::BundleWriter writer;
    for (const auto& [entry, bytes] : entries) (void)writer.Add(entry, bytes);
    std::vector<uint8_t> file = writer.Write();
    if (scrambled) Scramble(file);
    std::lock_guard lock(mutex_);
    manifest_.Set({name, engine::BundleManifest::HashOf(file), file.size(), std::move(dependencies)});
    files_[name] = std::string(file.begin(), file.end());
    auto list = manifest_.WriteBundle();
    files_[std::string(engine::BundleManifest::PlatformFolder)] = std::string(list.begin(), list.end());
  }
  // Adds a file as it is, listed in the manifest with its own hash.
  void PutFile(const std::string& name, std::string bytes) {
    std::lock_guard lock(mutex_);
    manifest_.Set({name, engine::BundleManifest::HashOf({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}),
                   bytes.size(), {}});
    files_[name] = std::move(bytes);
    auto list = manifest_.WriteBundle();
    files_[std::string(engine::BundleManifest::PlatformFolder)] = std::string(list.begin(), list.end());
  }
  // Changes the size the manifest lists for `name` (its hash stays right).
  void Relist(const std::string& name, uint64_t size) {
    std::lock_guard lock(mutex_);
    engine::BundleManifest::Bundle entry = *manifest_.Find(name);
    entry.size = size;
    manifest_.Set(std::move(entry));
    auto list = manifest_.WriteBundle();
    files_[std::string(engine::BundleManifest::PlatformFolder)] = std::string(list.begin(), list.end());
  }
  // Replaces the file as served without touching the manifest.
  void Overwrite(const std::string& name, std::string bytes) {
    std::lock_guard lock(mutex_);
    files_[name] = std::move(bytes);
  }
  std::string File(const std::string& name) {
    std::lock_guard lock(mutex_);
    return files_[name];
  }

  void SetFault(const std::string& name, Fault fault) { server_.SetFault(name, fault); }
  int Hits(const std::string& name) { return server_.Hits(name); }
  int TotalHits() { return server_.TotalHits(); }

  // The test's stand-in for encryption: every byte XOR 0x5a (so the file no longer starts with the
  // container signature).
  static void Scramble(std::vector<uint8_t>& bytes) {
    for (uint8_t& b : bytes) b ^= 0x5a;
  }
  // Protected bundles are the names holding "vrm_a_"; `decrypts` counts the hook's calls.
  static engine::AssetBundleManager::ProtectedBundles Protection(std::shared_ptr<int> decrypts) {
    engine::AssetBundleManager::ProtectedBundles p;
    p.isProtected = [](std::string_view name) { return name.find("vrm_a_") != std::string_view::npos; };
    p.decrypt = [decrypts](std::string_view, std::vector<uint8_t>& bytes) -> engine::Result<void> {
      ++*decrypts;
      if (engine::BundleFormat::HasSignature(bytes)) return {};  // served plain
      Scramble(bytes);
      if (engine::BundleFormat::HasSignature(bytes)) return {};
      return engine::Fail("Invalid bundle");
    };
    return p;
  }

  LoopbackServer& loopback() { return server_.loopback(); }

 private:
  std::optional<std::string> Find(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }

  std::mutex mutex_;
  engine::BundleManifest manifest_;
  std::map<std::string, std::string> files_;
  FaultServer server_{R"(/cat/(.*))", [this](const std::string& name) { return Find(name); }};
};

}  // namespace avs::testing
