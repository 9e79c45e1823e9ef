// CaptureScreenshot on the sample avatar, loaded from the generated catalogue over loopback HTTP and
// rendered headless: the request, the result line, the picture file and the face measurement.
#include <cstring>
#include <filesystem>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Mesh.h"
#include "engine/render/PictureWriter.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/text/Text.h"
#include "tests/support/CatalogueFixture.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

class CaptureScreenshotTest : public testing::SampleAvatarFixture {
 protected:
  // Runs frames until the next CaptureScreenshot line; the picture writer is waited for after each
  // frame, so the outcome does not depend on how fast the disk is.
  std::string Capture(const std::string& request) {
    const size_t from = lines().size();
    Call("CaptureScreenshot", request);
    for (int i = 0; i < 30; ++i) {
      for (size_t l = from; l < lines().size(); ++l)
        if (lines()[l].find(";CaptureScreenshot;") != std::string::npos) return lines()[l];
      player.Step(1.0f / 60.0f);
      engine::PictureWriter::Shared().WaitIdle();
    }
    return {};
  }

  // The result entries of a callback line ("key:value" pairs after the fourth ";").
  static std::map<std::string, std::string> Entries(const std::string& line, std::vector<std::string>* keys = nullptr) {
    std::map<std::string, std::string> out;
    const auto fields = engine::text::Split(line, ';');
    if (fields.size() < 5) return out;
    for (const auto& entry : engine::text::Split(fields[4], ',')) {
      const size_t colon = entry.find(':');
      out[entry.substr(0, colon)] = colon == std::string::npos ? "" : entry.substr(colon + 1);
      if (keys) keys->push_back(entry.substr(0, colon));
    }
    return out;
  }

  int EnabledRenderers() const {
    int n = 0;
    for (auto* r : manager.avatar()->current()->gameObject().GetComponentsInChildren<engine::Renderer>(false))
      n += r->enabled();
    return n;
  }
};

TEST_F(CaptureScreenshotTest, WritesThePictureAndAnswersWithTheTwelveEntries) {
  const std::string path = (root / "shot.png").string();
  const std::string line = Capture("-1,480,640," + path);
  ASSERT_EQ(line.rfind("Complete;AvatarSceneManager;CaptureScreenshot;Capture;", 0), 0u) << line;
  std::vector<std::string> keys;
  auto e = Entries(line, &keys);
  const std::vector<std::string> expected = {"size",       "position.x",   "position.y",  "pixel.width",
                                             "pixel.height", "screenWidth", "screenHeight", "refleshRate",
                                             "avatar",     "path",         "key",         "isError"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(e["pixel.width"], "480");
  EXPECT_EQ(e["pixel.height"], "640");
  EXPECT_EQ(e["avatar"], "-1");
  EXPECT_EQ(e["path"], path);
  EXPECT_EQ(e["key"], "");
  EXPECT_EQ(e["isError"], "False");
  EXPECT_GT(std::stoi(e["size"]), 0);  // the face, measured from the face point
  auto read = engine::ReadPng(path);
  ASSERT_TRUE(read) << read.error();
  engine::Image image = std::move(*read);
  EXPECT_EQ(image.width, 480);
  EXPECT_EQ(image.height, 640);
  EXPECT_EQ(manager.captureCtrl()->pending(), 0);
}

// The face position reported in a 1024 x 1024 picture lies where the mouth opens in it.
TEST_F(CaptureScreenshotTest, MeasuresTheFaceInImagePixels) {
  const std::string closed = (root / "closed.png").string(), open = (root / "open.png").string();
  const std::string line = Capture("-1,1024,1024," + closed + ",profile");
  ASSERT_EQ(line.rfind("Complete", 0), 0u) << line;
  auto e = Entries(line);
  EXPECT_EQ(e["pixel.width"], "1024");
  EXPECT_EQ(e["pixel.height"], "1024");
  EXPECT_EQ(e["key"], "profile");
  const int x = std::stoi(e["position.x"]), y = std::stoi(e["position.y"]), size = std::stoi(e["size"]);
  EXPECT_GT(size, 0);

  for (auto* r : player.scene().FindObjectsOfType<engine::SkinnedMeshRenderer>())
    if (r->sharedMesh && r->sharedMesh->GetBlendShapeIndex("Mouth.a") >= 0)
      r->SetBlendShapeWeight(r->sharedMesh->GetBlendShapeIndex("Mouth.a"), 100);
  ASSERT_EQ(Capture("-1,1024,1024," + open).rfind("Complete", 0), 0u);
  auto readA = engine::ReadPng(closed), readB = engine::ReadPng(open);
  ASSERT_TRUE(readA && readB) << readA.error() << readB.error();
  const engine::Image &a = *readA, &b = *readB;
  int minX = 1024, maxX = -1, minY = 1024, maxY = -1;  // the mouth, y from the bottom like the result
  for (int py = 0; py < 1024; ++py)
    for (int px = 0; px < 1024; ++px)
      if (std::memcmp(a.At(px, py), b.At(px, py), 3) != 0) {
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, 1023 - py), maxY = std::max(maxY, 1023 - py);
      }
  ASSERT_GE(maxX, 0) << "opening the mouth changed nothing";
  // The face centre sits on the face: above the mouth by less than a head, and across it.
  EXPECT_GE(x, minX - 5);
  EXPECT_LE(x, maxX + 5);
  EXPECT_GE(y, minY - size);
  EXPECT_LE(y, maxY + size);
}

TEST_F(CaptureScreenshotTest, FailuresAnswerWithAnErrorAndRestoreTheScene) {
  const int shown = EnabledRenderers();
  ASSERT_GT(shown, 0);
  // Slot 5 is empty: every avatar is hidden for the capture, and shown again after its failure.
  const std::string path = (root / "missing" / "shot.png").string();
  const std::string line = Capture("5,64,64," + path + ",k");
  ASSERT_EQ(line.rfind("Error;AvatarSceneManager;CaptureScreenshot;Capture;", 0), 0u) << line;
  EXPECT_EQ(Entries(line)["isError"], "True");
  EXPECT_EQ(Entries(line)["avatar"], "5");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(EnabledRenderers(), shown);
  EXPECT_EQ(engine::Camera::Main(player.scene())->targetTexture, nullptr);

  // Without a current avatar the picture is still taken, with the face measured as 0.
  manager.avatar()->setCurrentIndex(3);
  const auto none = Entries(Capture("-1,32,32," + (root / "none.png").string()));
  EXPECT_EQ(none.at("isError"), "False");
  EXPECT_EQ(none.at("size") + none.at("position.x") + none.at("position.y"), "000");
  manager.avatar()->setCurrentIndex(0);

  // Refused before anything is hidden, and never answered.
  for (const char* request : {"-1,0,64,x.png", "-1,-5,64,x.png", "-1,100000,64,x.png", "-1,abc,64,x.png",
                              "abc,64,64,x.png", "-1,64,64"}) {
    const size_t from = lines().size();
    Call("CaptureScreenshot", std::string(request));
    EXPECT_EQ(EnabledRenderers(), shown) << request;
    Frames(3);
    EXPECT_EQ(lines().size(), from) << request;
  }
}

// Captures sent without waiting run one after another, each answered once, in order.
TEST_F(CaptureScreenshotTest, OverlappingCapturesRunInTurn) {
  const std::string a = (root / "a.png").string(), b = (root / "b.png").string();
  const size_t from = lines().size();
  Call("CaptureScreenshot", "0,32,32," + a + ",first");
  Call("CaptureScreenshot", "-1,48,48," + b + ",second");
  EXPECT_EQ(manager.captureCtrl()->pending(), 2);
  for (int i = 0; i < 30 && manager.captureCtrl()->pending() > 0; ++i) {
    player.Step(1.0f / 60.0f);
    engine::PictureWriter::Shared().WaitIdle();
  }
  std::vector<std::string> answers;
  for (size_t l = from; l < lines().size(); ++l)
    if (lines()[l].find(";CaptureScreenshot;") != std::string::npos) answers.push_back(lines()[l]);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(Entries(answers[0])["key"], "first");
  EXPECT_EQ(Entries(answers[1])["key"], "second");
  EXPECT_EQ(Entries(answers[1])["pixel.width"], "48");
  EXPECT_TRUE(fs::exists(a) && fs::exists(b));
}

}  // namespace
}  // namespace avs
