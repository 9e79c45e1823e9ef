#include "capture/ScreenCaptureController.h"

#include <cmath>
#include <vector>

#include "common/Verbose.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/PendingReadBack.h"
#include "engine/render/PictureWriter.h"
#include "engine/render/RenderTexture.h"
#include "engine/text/Text.h"
#include "engine/time/Routine.h"

namespace avs {

namespace {

// The scene steps at a fixed 60 frames per second; there is no display whose rate could differ.
constexpr int kRefreshRate = 60;

// Gives the camera its own target back and the picture target back to the pool, however the
// capture ends (finished, failed, or the routine stopped with its owner).
struct CameraRestore {
  engine::Ref<engine::Camera> camera;
  std::shared_ptr<engine::RenderTexture> previous;
  std::shared_ptr<engine::RenderTexture> target;

  void RestoreCamera() {
    if (engine::Camera* c = camera.get(); c && target && c->targetTexture == target) c->targetTexture = previous;
    camera = nullptr;
  }
  void Restore() {
    RestoreCamera();
    if (target) engine::RenderTexture::ReleaseTemporary(std::move(target));
    target = nullptr;
  }
  ~CameraRestore() { Restore(); }
};

// A capture stopped before its picture was read back reads it before its target goes back to the
// pool (declared after the CameraRestore, so that it runs first).
struct ReadBeforeRelease {
  const engine::PictureJob* job;
  ~ReadBeforeRelease() {
    if (!job->finished()) engine::PictureWriter::Shared().ReadAll();
  }
};

// Keeps the queue moving however the capture ends.
struct TurnGuard {
  std::shared_ptr<uint64_t> turn;
  std::shared_ptr<int> pending;
  ~TurnGuard() {
    ++*turn;
    --*pending;
  }
};

engine::Routine Run(engine::Scene& scene, uint64_t ticket, std::shared_ptr<uint64_t> turn, std::shared_ptr<int> pending,
                    ScreenCaptureController::Command request, bool waitForFrame, ScreenCaptureController::OnBegin onBegin,
                    ScreenCaptureController::OnComplete onComplete) {
  // The predicates capture plain pointers: g++ 12 destroys a temporary of a co_await expression twice,
  // which would release a captured shared_ptr once too often. The owners live in this routine's frame.
  const uint64_t* current = turn.get();
  if (*turn != ticket) co_await engine::WaitUntil([current, ticket] { return *current == ticket; });
  TurnGuard next{turn, pending};

  ScreenCaptureController::Result result;
  const engine::Settings& settings = engine::Settings::Current();
  result.screenWidth = settings.screenWidth;
  result.screenHeight = settings.screenHeight;
  result.refleshRate = kRefreshRate;
  result.avatar = request.avatar;
  result.path = request.path;
  result.key = request.key;
  const auto finish = [&](const std::string& failure) {
    if (!failure.empty()) {
      engine::Debug::LogError("CaptureScreenshot: " + failure);
      result.isError = true;
    }
    onComplete(result);
  };

  const ScreenCaptureController::Focus focus = onBegin ? onBegin() : ScreenCaptureController::Focus{};
  CameraRestore restore;
  engine::Camera* camera = engine::Camera::Main(scene);
  if (!camera) {
    finish("no active camera in the scene");
    co_return;
  }
  auto target = engine::RenderTexture::GetTemporary(request.width, request.height, true);
  if (!target) {
    finish(target.error());
    co_return;
  }
  restore.target = std::move(*target);
  restore.camera = camera;
  restore.previous = camera->targetTexture;
  Verbose::Log("ScreenCaptureController", "Capture", "waitForFrame " + std::string(waitForFrame ? "True" : "False"));
  // With the picture as its target, the camera draws into it at this frame's render step.
  camera->targetTexture = restore.target;
  if (waitForFrame) co_await engine::NextFrame();
  co_await engine::EndOfFrame();

  camera = restore.camera.get();
  if (!camera || !camera->isActiveAndEnabled() || camera->targetTexture != restore.target) {
    finish("the camera was disabled or retargeted during the capture");
    co_return;
  }
  // Measured while the camera still draws into the picture, so in image pixels.
  result.pixelWidth = camera->pixelWidth();
  result.pixelHeight = camera->pixelHeight();
  if (const engine::Transform* face = focus.target.get()) {
    const glm::vec3 centre = face->position();
    const glm::vec3 top = centre + camera->transform().up() * focus.headScale;
    const glm::vec3 faceOnScreen = camera->WorldToScreenPoint(centre);
    const glm::vec3 topOnScreen = camera->WorldToScreenPoint(top);
    result.size = 2 * static_cast<int>(std::trunc(topOnScreen.y - faceOnScreen.y));
    result.x = static_cast<int>(std::trunc(faceOnScreen.x));
    result.y = static_cast<int>(std::trunc(faceOnScreen.y));
  }
  // The picture is read back once the draw has finished, from a later frame, so the frame thread
  // does not wait for the rasteriser; its target stays out of the pool until then.
  engine::PictureWriter* writer = &engine::PictureWriter::Shared();
  auto job = writer->Write(engine::PendingReadBack::Start(restore.target), request.path);
  const ReadBeforeRelease read{job.get()};
  restore.RestoreCamera();
  const engine::PictureJob* writing = job.get();
  if (!job->finished())
    co_await engine::WaitUntil([writer, writing] {
      writer->Pump();
      return writing->finished();
    });
  Verbose::Log("ScreenCaptureController", "Capture",
               "path " + request.path + ", bytes " + std::to_string(job->outcome().value_or(0)));
  finish(job->outcome().error());
}

}  // namespace

engine::Result<ScreenCaptureController::Command> ScreenCaptureController::Command::Parse(std::string_view text) {
  const std::vector<std::string> fields = engine::text::Split(text, ',');
  if (fields.size() < 4) return engine::Fail("needs avatar,width,height,path[,key]");
  const auto avatar = engine::text::ParseInt(fields[0]);
  const auto width = engine::text::ParseInt(fields[1]);
  const auto height = engine::text::ParseInt(fields[2]);
  if (!avatar || !width || !height) return engine::Fail("avatar, width and height must be integers");
  if (auto valid = engine::RenderTexture::ValidSize(*width, *height); !valid) return engine::Fail(valid.error());
  Command c;
  c.avatar = *avatar;
  c.width = *width;
  c.height = *height;
  c.path = fields[3];
  if (fields.size() > 4) c.key = fields[4];
  return c;
}

std::string ScreenCaptureController::Result::ToString() const {
  return "size:" + std::to_string(size) + ",position.x:" + std::to_string(x) + ",position.y:" + std::to_string(y) +
         ",pixel.width:" + std::to_string(pixelWidth) + ",pixel.height:" + std::to_string(pixelHeight) +
         ",screenWidth:" + std::to_string(screenWidth) + ",screenHeight:" + std::to_string(screenHeight) +
         ",refleshRate:" + std::to_string(refleshRate) + ",avatar:" + std::to_string(avatar) + ",path:" + path +
         ",key:" + key + ",isError:" + (isError ? "True" : "False");
}

ScreenCaptureController::ScreenCaptureController(engine::Component& owner) : owner_(owner) {}

void ScreenCaptureController::Capture(Command request, bool waitForFrame, OnBegin onBegin, OnComplete onComplete) {
  ++*pending_;
  owner_.scene().StartRoutine(owner_, Run(owner_.scene(), nextTicket_++, turn_, pending_, std::move(request), waitForFrame,
                                          std::move(onBegin), std::move(onComplete)));
}

}  // namespace avs
