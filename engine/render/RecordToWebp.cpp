#include "engine/render/RecordToWebp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Png.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/WebpAnimation.h"

namespace engine {

namespace {

constexpr int kSheetColumns = 4, kSheetRows = 2;

void Blit(const engine::Image& frame, engine::Image& sheet, int cell) {
  const int x0 = (cell % kSheetColumns) * frame.width, y0 = (cell / kSheetColumns) * frame.height;
  for (int y = 0; y < frame.height; ++y)
    std::memcpy(sheet.At(x0, y0 + y), frame.At(0, y), static_cast<size_t>(frame.width) * 4);
}

}  // namespace

bool RecordToWebp(engine::Scene& scene, const std::function<void()>& stepFrame, float frameTime, const std::string& path,
                  int width, int height, int frames, const std::string& sheetPath, std::string* error) {
  if (!engine::RenderTexture::ValidSize(width, height, error)) return false;
  if (frames < 1 || frames > 36000) {
    if (error) *error = "frame count must be 1..36000";
    return false;
  }
  auto target = engine::RenderTexture::Create(width, height, error);
  if (!target) return false;
  engine::WebpAnimation animation(width, height);
  engine::Image image, sheet;
  const bool withSheet = !sheetPath.empty();
  if (withSheet) {
    sheet.Resize(width * kSheetColumns, height * kSheetRows);
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), uint8_t{0});
  }
  const int cells = kSheetColumns * kSheetRows;
  int nextCell = 0;
  bool ok = true;
  for (int i = 0; i < frames; ++i) {
    stepFrame();
    if (!ok) continue;
    engine::Camera* camera = engine::Camera::Main(scene);
    if (!camera) {
      if (error) *error = "no active camera in the scene";
      ok = false;
      continue;
    }
    auto previous = camera->targetTexture;
    camera->targetTexture = target;
    ok = camera->Render(*target, error) && target->ReadPixels(image, error);
    camera->targetTexture = previous;
    const int ms = static_cast<int>(std::lround(i * frameTime * 1000.0));
    ok = ok && animation.AddFrame(image, ms, error);
    // Cell c shows frame round(c * (frames - 1) / (cells - 1)).
    if (ok && withSheet && nextCell < cells &&
        i == static_cast<int>(std::lround(static_cast<double>(nextCell) * (frames - 1) / (cells - 1)))) {
      Blit(image, sheet, nextCell);
      ++nextCell;
    }
  }
  if (!ok) return false;
  if (!animation.Write(path, static_cast<int>(std::lround(frames * frameTime * 1000.0)), error)) return false;
  return !withSheet || engine::Report(engine::WritePng(sheetPath, sheet), error);
}

}  // namespace engine
