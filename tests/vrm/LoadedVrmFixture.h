#pragma once
// The sample avatar exported with SaveAvatarAsVrm and loaded back with LoadVrmRuntime: the current
// avatar is then a VRM avatar. Time is driven by frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "avatar/Avatar.h"
#include "tests/support/CatalogueFixture.h"

namespace avs::testing {

class LoadedVrmFixture : public SampleAvatarFixture {
 protected:
  void SetUp() override {
    SampleAvatarFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::filesystem::path file = std::filesystem::absolute(temp_.path()) / "avatar.vrm";
    Call("SaveAvatarAsVrm", file.string());
    const size_t from = lines().size();
    Call("LoadVrmRuntime", "file://" + file.string());
    ASSERT_EQ(WaitFor("LoadVrmRuntime", from, 300).rfind("Complete;", 0), 0u);
    ASSERT_TRUE(manager.avatar()->current());
    ASSERT_FALSE(avatar().isPlimo);
  }
  Avatar& avatar() { return *manager.avatar()->current(); }
  // `n` frames; with `track`, the host's tracking text is sent before each.
  void Frames(int n, const char* track = nullptr) {
    for (int i = 0; i < n; ++i) {
      if (track) Call("SetTrackerTarget", track);
      player.Step(1.0f / 60.0f);
    }
  }

  TempFolder temp_{"vrm"};  // the exported file and whatever a test writes beside it
};

}  // namespace avs::testing
