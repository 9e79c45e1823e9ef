#pragma once
// A scene wired to a real HTTP catalogue server on 127.0.0.1 that serves a small catalogue built in
// code, with a download cache in a temporary folder. Faults can be injected per bundle file.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/Settings.h"
#include "engine/net/WebClient.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/support/FaultServer.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/avatar-bundle/BundleSource.h"

namespace avs::testing {

// Hold: the file is answered only once the test calls Release.
using Fault = FaultServer::Fault;

class CatalogueFixture : public SceneFixture {
 protected:
  CatalogueFixture();
  ~CatalogueFixture() override;

  // The catalogue's bundles; tests may add to it before Publish.
  std::vector<BundleSource> bundles;
  // Writes the catalogue (protected bundles encrypted) and starts serving it.
  void Publish();
  // Serves an existing catalogue folder (its platform folder) instead.
  void Serve(const std::filesystem::path& platformFolder);
  std::string baseUrl() const;
  // The same server under a path that is not the catalogue's.
  const LoopbackServer& server() const { return server_.loopback(); }

  // Runs frames (letting each wait for network activity) until `done` or the frame limit.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 900);
  // While set, RunUntil waits for the workers' tasks before each frame, so that they answer in the
  // frame after they started.
  bool steadyTasks = false;
  // Runs frames until a callback line with that method arrives after `from` lines; returns it.
  std::string WaitFor(const std::string& method, size_t from = 0, int maxFrames = 900);

  void SetFault(const std::string& file, Fault fault) { server_.SetFault(file, fault); }
  // Lets held answers of `file` go out.
  void Release(const std::string& file) { SetFault(file, Fault::None); }
  int Requests(const std::string& file) { return server_.Hits(file); }
  void ResetCounts() { server_.ResetHits(); }

  std::filesystem::path root;
  std::filesystem::path cache;
  std::filesystem::path folder;  // the served platform folder

 private:
  engine::Settings saved_;
  avs::testing::TempFolder temp_{"catalogue"};
  FaultServer server_;
};

// The description of the example avatar, as the developer tool sends it (without its final
// SetAvatarActive:false).
extern const std::string kExampleAvatar;

// Serves the generated sample catalogue and loads the example avatar from it; tests are skipped when
// the catalogue has not been generated.
class SampleAvatarFixture : public CatalogueFixture {
 protected:
  void SetUp() override;
};

// Builders of the sample content used by the tests.
BundleSource CommonBundle();
BundleSource AvatarModelBundle(const std::string& name = "avatar_f_model");
BundleSource PartBundle(const std::string& bundle, const std::string& asset);
BundleSource DataBundle(const std::string& bundle, const std::string& entry, const std::string& type);

}  // namespace avs::testing
