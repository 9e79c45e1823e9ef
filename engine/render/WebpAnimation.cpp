/*
 * Feeds RGBA frames to libwebp's animation encoder and writes the assembled result to a file. The
 * constructor cannot return an error, so a failed start leaves the encoder null, and AddFrame and
 * Write both check for that first. Frames go in with rising timestamps, then Write closes the
 * stream.
 */
#include "engine/render/WebpAnimation.h"

#include <span>

#include <webp/encode.h>
#include <webp/mux.h>

#include "engine/core/AtomicFile.h"

namespace engine {

struct WebpAnimation::State {
  int width = 0, height = 0;
  WebPAnimEncoder* encoder = nullptr;
  WebPConfig config;
  WebPPicture picture;
  bool pictureReady = false;
};

WebpAnimation::WebpAnimation(int width, int height, float quality) : state_(std::make_unique<State>()) {
  state_->width = width;
  state_->height = height;
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&state_->config) || !WebPPictureInit(&state_->picture))
    return;
  options.anim_params.loop_count = 0;
  state_->config.quality = quality;
  // Methods run from 0 (fastest) to 6 (smallest output), so 2 favours speed.
  state_->config.method = 2;
  state_->encoder = width > 0 && height > 0 ? WebPAnimEncoderNew(width, height, &options) : nullptr;
  state_->picture.width = width;
  state_->picture.height = height;
  // Makes the import fill the picture's ARGB buffer instead of converting to YUV first.
  state_->picture.use_argb = 1;
}

WebpAnimation::~WebpAnimation() {
  if (state_->pictureReady) WebPPictureFree(&state_->picture);
  if (state_->encoder) WebPAnimEncoderDelete(state_->encoder);
}

Result<void> WebpAnimation::AddFrame(const Image& frame, int timestampMs) {
  if (!state_->encoder) return Fail("the WebP animation encoder did not start");
  if (frame.width != state_->width || frame.height != state_->height)
    return Fail("frame size differs from the animation's");
  // Import reuses the picture's buffer from the second frame on.
  if (!WebPPictureImportRGBA(&state_->picture, frame.pixels.data(), frame.width * 4))
    return Fail("WebP picture import failed");
  // From here the picture owns pixel memory that the destructor must free.
  state_->pictureReady = true;
  if (!WebPAnimEncoderAdd(state_->encoder, &state_->picture, timestampMs, &state_->config))
    return Fail(WebPAnimEncoderGetError(state_->encoder));
  return {};
}

Result<void> WebpAnimation::Write(const std::string& path, int endMs) {
  if (!state_->encoder) return Fail("the WebP animation encoder did not start");
  // A null frame ends the stream, and its timestamp sets how long the last picture stays up: a
  // last frame at 100 with endMs 150 shows for 50 ms.
  if (!WebPAnimEncoderAdd(state_->encoder, nullptr, endMs, nullptr))
    return Fail(WebPAnimEncoderGetError(state_->encoder));
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(state_->encoder, &data)) return Fail(WebPAnimEncoderGetError(state_->encoder));
  // The span only borrows the encoder's output, so the data is cleared after the write, whether or
  // not that succeeded.
  auto written = AtomicFile::Write(path, std::span<const uint8_t>(data.bytes, data.size));
  WebPDataClear(&data);
  return written;
}

}  // namespace engine
