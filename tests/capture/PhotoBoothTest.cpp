// The photo booth on the sample catalogue (loopback HTTP): a group of avatars loaded, placed, posed
// and framed together by the camera rig; every booth load answered exactly once.
#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "avatar/Avatar.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/PictureWriter.h"
#include "engine/render/Png.h"
#include "engine/render/RenderToPng.h"
#include "tests/support/CatalogueFixture.h"
#include "view/CameraController.h"

namespace avs {
namespace {

constexpr const char* kTrio = "PhotoBoothPreset_Trio_0001";

class PhotoBoothTest : public testing::SampleAvatarFixture {
 protected:
  // Lines from `from` on with that method.
  std::vector<std::string> Answers(const std::string& method, size_t from) const {
    std::vector<std::string> out;
    for (size_t i = from; i < lines().size(); ++i)
      if (lines()[i].find(";" + method + ";") != std::string::npos) out.push_back(lines()[i]);
    return out;
  }
  // Runs the booth load to its answer (and some frames more, to see that no second one comes).
  std::vector<std::string> Load(const std::string& preset) {
    const size_t from = lines().size();
    Call("LoadPhotoBooth", preset);
    RunUntil([&] { return !Answers("LoadPhotoBooth", from).empty(); });
    Frames(5);
    return Answers("LoadPhotoBooth", from);
  }
  int Avatars() const {
    int n = 0;
    for (const auto& slot : manager.avatar()->slots()) n += slot->exist();
    return n;
  }
  // Waits for the next CaptureScreenshot answer after `from` (the picture writer waited for each
  // frame) and reads the picture at `path`.
  engine::Image Picture(const std::string& path, size_t from) {
    for (int i = 0; i < 10 && Answers("CaptureScreenshot", from).empty(); ++i) {
      engine::PictureWriter::Shared().WaitIdle();
      Frames(1);
    }
    EXPECT_EQ(Answers("CaptureScreenshot", from).size(), 1u);
    auto read = engine::ReadPng(path);
    EXPECT_TRUE(read) << read.error();
    engine::Image image = read ? std::move(*read) : engine::Image{};
    return image;
  }
  // The box of the picture's figure pixels (unlike the background at the row's left end).
  struct Box {
    int left, right, top, bottom;
  };
  static Box Figure(const engine::Image& image) {
    Box b{image.width, -1, image.height, -1};
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* bg = image.At(0, y);
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = image.At(x, y);
        if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) <= 24) continue;
        b = {std::min(b.left, x), std::max(b.right, x), std::min(b.top, y), std::max(b.bottom, y)};
      }
    }
    return b;
  }
  // Separate figures across the picture's row `y`: runs of non-background pixels.
  static int Figures(const engine::Image& image, int y) {
    const uint8_t* bg = image.At(0, y);
    int runs = 0;
    bool inside = false;
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      const bool figure = std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 24;
      if (figure && !inside) ++runs;
      inside = figure;
    }
    return runs;
  }
};

TEST_F(PhotoBoothTest, AThreePlaceBoothShowsThreeAvatarsFramedTogether) {
  Call("InitPhotoBooth", "true");
  EXPECT_EQ(manager.cameraCtrl()->current(), CameraController::Mode::PhotoBooth);
  Call("PushPhotoBoothAvatar", testing::kExampleAvatar);
  Call("PushPhotoBoothAvatar", testing::kExampleAvatar);  // the third place takes the first again
  const size_t from = lines().size();
  const auto answers = Load(kTrio);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "Complete;AvatarSceneManager;LoadPhotoBooth;" + std::string(kTrio) + ";Success");
  EXPECT_EQ(Answers("#PhotoBoothProc", from).size(), 3u);
  EXPECT_EQ(Avatars(), 3);

  engine::Image image;
  auto drawn = engine::RenderPicture(player.scene(), 384, 256, image);
  ASSERT_TRUE(drawn) << drawn.error();
  // Across the bodies, below the faces, three separate figures.
  int most = 0;
  for (int y = 100; y < 200; y += 10) most = std::max(most, Figures(image, y));
  EXPECT_GE(most, 3);

  // Stopping restores the camera mode of before and empties the slots.
  Call("InitPhotoBooth", "true");  // a repeat changes nothing
  Call("InitPhotoBooth", "false");
  EXPECT_EQ(manager.cameraCtrl()->current(), CameraController::Mode::Default);
  EXPECT_EQ(Avatars(), 0);
}

TEST_F(PhotoBoothTest, EachPlaceStrikesItsOwnPose) {
  Call("InitPhotoBooth", "true");
  Call("PushPhotoBoothAvatar", testing::kExampleAvatar);
  ASSERT_EQ(Load(kTrio).size(), 1u);
  // The places' poses (the right arm's segments in the avatar's own frame): both arms up in a V; the
  // arm held out forward; the peace sign, upper arm down and forearm up. The booth's placeholder
  // idle has the arms hanging, so each match shows the place's clip swapped in.
  struct Expected {
    glm::vec3 upper, lower;
  };
  const Expected poses[] = {{{0.6f, 0.8f, 0.1f}, {0.5f, 0.9f, 0.1f}},
                            {{1, 0.1f, 0.9f}, {0.3f, 0.1f, 1}},
                            {{0.4f, -0.7f, 0.4f}, {-0.3f, 0.95f, 0.3f}}};
  for (int place = 0; place < 3; ++place) {
    Avatar* avatar = (*manager.avatar())[place]->avatar();
    ASSERT_NE(avatar, nullptr) << place;
    const auto bones = avatar->animator()->avatar->Resolve(avatar->transform());
    const engine::Transform* upper = bones.Get("rightUpperArm");
    const engine::Transform* lower = bones.Get("rightLowerArm");
    const engine::Transform* hand = bones.Get("rightHand");
    ASSERT_TRUE(upper && lower && hand);
    auto along = [&](const engine::Transform* from, const engine::Transform* to) {
      return glm::normalize(glm::inverse(avatar->transform().rotation()) * (to->position() - from->position()));
    };
    EXPECT_GT(glm::dot(along(upper, lower), glm::normalize(poses[place].upper)), 0.95f) << "place " << place;
    EXPECT_GT(glm::dot(along(lower, hand), glm::normalize(poses[place].lower)), 0.95f) << "place " << place;
  }
}

// The host may ask for the picture as soon as the last avatar has loaded; the booth places and poses
// the group on the frame after, and a capture while the booth is on waits that frame for it.
TEST_F(PhotoBoothTest, ACaptureDuringTheBoothWaitsAFrameForThePosedGroup) {
  Call("InitPhotoBooth", "true");
  Call("PushPhotoBoothAvatar", testing::kExampleAvatar);
  const std::string path = (root / "booth.png").string();
  int reports = 0;
  engine::Subscription early = manager.OnCallback().Subscribe([&](const CbResult& r) {
    if (r.method == "#PhotoBoothProc" && ++reports == 3) Call("CaptureScreenshot", "-1,384,256," + path);
  });
  const size_t from = lines().size();
  ASSERT_EQ(Load(kTrio).size(), 1u);
  const engine::Image image = Picture(path, from);
  int most = 0;
  for (int y = 100; y < 200; y += 10) most = std::max(most, Figures(image, y));
  EXPECT_GE(most, 3);
}

// The rig frames the group by its extent on the picture: a row of three fills most of the width of a
// wide or a square picture, with every figure whole across and the faces in.
TEST_F(PhotoBoothTest, TheGroupFillsThePictureWidthWithItsFiguresWhole) {
  Call("InitPhotoBooth", "true");
  Call("PushPhotoBoothAvatar", testing::kExampleAvatar);
  ASSERT_EQ(Load(kTrio).size(), 1u);
  for (const auto& [width, height] : {std::pair{384, 256}, std::pair{256, 256}}) {
    const std::string path = (root / ("group" + std::to_string(width) + ".png")).string();
    const size_t from = lines().size();
    Call("CaptureScreenshot", "-1," + std::to_string(width) + "," + std::to_string(height) + "," + path);
    const engine::Image image = Picture(path, from);
    ASSERT_EQ(image.width, width);
    const Box box = Figure(image);
    const float share = float(box.right - box.left + 1) / float(width);
    EXPECT_GT(share, 0.6f) << width << " x " << height;
    EXPECT_GT(box.left, 0) << "cropped at the left";
    EXPECT_LT(box.right, width - 1) << "cropped at the right";
    EXPECT_GT(box.top, 0) << "a head cropped at the top";
    int most = 0;
    for (int y = height / 3; y < height * 2 / 3; y += 8) most = std::max(most, Figures(image, y));
    EXPECT_GE(most, 3) << width << " x " << height;
  }
}

TEST_F(PhotoBoothTest, FailedPlacesAreSkippedAndEveryLoadAnswersOnce) {
  Call("InitPhotoBooth", "true");
  Call("PushPhotoBoothAvatar", testing::kExampleAvatar);
  Call("PushPhotoBoothAvatar", "avatar_f_model,Missing.prefab");
  Call("PushPhotoBoothAvatar", "not a description");
  auto answers = Load(kTrio);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].rfind("Complete", 0), 0u) << answers[0];
  EXPECT_EQ(Avatars(), 1);
  EXPECT_TRUE((*manager.avatar())[0]->exist());

  // An unknown preset: an Error, and the slots stay as they were.
  answers = Load("NoSuchPreset");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "Error;AvatarSceneManager;LoadPhotoBooth;NoSuchPreset;preset not found: NoSuchPreset");
  EXPECT_EQ(Avatars(), 1);

  // Nothing pushed: nothing loads, the slots are the preset's places, and the load completes.
  Call("ClearPhotoBoothAvatar");
  answers = Load(kTrio);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].rfind("Complete", 0), 0u);
  EXPECT_EQ(manager.avatar()->slots().size(), 3u);
  EXPECT_EQ(Avatars(), 0);
}

TEST_F(PhotoBoothTest, AResetDuringTheLoadEndsItWithAnError) {
  Call("InitPhotoBooth", "true");
  Call("PushPhotoBoothAvatar", testing::kExampleAvatar);
  const size_t from = lines().size();
  Call("LoadPhotoBooth", "PhotoBoothPreset_Pair_0001");
  Frames(1);
  Call("InitPhotoBooth", "false");  // resets the registry while the loads run
  RunUntil([&] { return !Answers("LoadPhotoBooth", from).empty(); });
  Frames(5);
  const auto answers = Answers("LoadPhotoBooth", from);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].rfind("Error;AvatarSceneManager;LoadPhotoBooth;PhotoBoothPreset_Pair_0001;", 0), 0u)
      << answers[0];
}

}  // namespace
}  // namespace avs
