/*
 * Steps the scene frame by frame, renders its main camera into one reused off-screen target, reads
 * the pixels back and appends them to a WebpAnimation, copying selected frames into a contact
 * sheet on request. The first failure is kept in `recorded` and stops drawing but not stepping.
 * Output files are written only after the loop, and only if every frame succeeded.
 */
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

// Cells are numbered row by row: with 4 columns, cell 5 lands in column 1 of row 1.
void Blit(const engine::Image& frame, engine::Image& sheet, int cell) {
  const int x0 = (cell % kSheetColumns) * frame.width, y0 = (cell / kSheetColumns) * frame.height;
  for (int y = 0; y < frame.height; ++y)
    std::memcpy(sheet.At(x0, y0 + y), frame.At(0, y), static_cast<size_t>(frame.width) * 4);
}

}  // namespace

Result<void> RecordToWebp(engine::Scene& scene, const std::function<void()>& stepFrame, float frameTime,
                          const std::string& path, int width, int height, int frames, const std::string& sheetPath) {
  if (auto valid = engine::RenderTexture::ValidSize(width, height); !valid) return valid;
  if (frames < 1 || frames > 36000) return Fail("frame count must be 1..36000");
  auto target = engine::RenderTexture::Create(width, height);
  if (!target) return Fail(target.error());
  engine::WebpAnimation animation(width, height);
  engine::Image image, sheet;
  const bool withSheet = !sheetPath.empty();
  if (withSheet) {
    sheet.Resize(width * kSheetColumns, height * kSheetRows);
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), uint8_t{0});
  }
  const int cells = kSheetColumns * kSheetRows;
  int nextCell = 0;
  Result<void> recorded;  // the first failure; the frames still run after it
  for (int i = 0; i < frames; ++i) {
    stepFrame();
    if (!recorded) continue;
    // Looked up again after each step, since stepping may change which camera is the main one.
    engine::Camera* camera = engine::Camera::Main(scene);
    if (!camera) {
      recorded = Fail("no active camera in the scene");
      continue;
    }
    auto previous = camera->targetTexture;
    camera->targetTexture = *target;
    recorded = camera->Render(**target);
    if (recorded) recorded = (*target)->ReadPixels(image);
    // Put back even when rendering or reading failed, so the next step sees the camera's own
    // target.
    camera->targetTexture = previous;
    // Computed from the frame index rather than by adding rounded durations, so rounding errors
    // don't build up: at 1/60 s the frames start at 0, 17, 33 and 50 ms.
    const int ms = static_cast<int>(std::lround(i * frameTime * 1000.0));
    if (recorded) recorded = animation.AddFrame(image, ms);
    // Cell c shows frame round(c * (frames - 1) / (cells - 1)).
    if (recorded && withSheet && nextCell < cells &&
        i == static_cast<int>(std::lround(static_cast<double>(nextCell) * (frames - 1) / (cells - 1)))) {
      // With 36 frames the cells take frames 0, 5, 10 and so on up to 35.
      Blit(image, sheet, nextCell);
      ++nextCell;
    }
  }
  if (!recorded) return recorded;
  // The end time gives the last frame its duration, as no later frame's start marks it.
  if (auto written = animation.Write(path, static_cast<int>(std::lround(frames * frameTime * 1000.0))); !written)
    return written;
  if (withSheet) return engine::WritePng(sheetPath, sheet);
  return {};
}

}  // namespace engine
