#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/core/Transform.h"

namespace avs {

// Screenshots of the main camera: renders one frame into an off-screen picture of the requested
// size, writes it as a PNG at the requested path (atomically, off the frame thread) and measures
// where the face lies in the picture. Captures run one after another in request order: each one's
// onBegin runs only once the previous one has completed, so the avatars one capture hides are
// never mixed up with another's. Every capture completes exactly once (unless the owner is
// destroyed first), with isError set on any failure; the camera gets its own target back in every
// outcome.
class ScreenCaptureController {
 public:
  // A parsed request: "avatar,width,height,path[,key]" (further fields are ignored).
  struct Command {
    int avatar = -1;  // slot of the only avatar to show; negative shows all
    int width = 0;
    int height = 0;
    std::string path;
    std::string key;  // empty when absent

    // Fewer than four fields, a non-integer index, width or height, or a width or height outside
    // 1..Settings::captureMaxSize are refused.
    static engine::Result<Command> Parse(std::string_view text);
  };

  // What the host receives.
  struct Result {
    int size = 0;  // 2 x the face centre's pixel distance to the top of the head, truncated first
    int x = 0, y = 0;  // the face centre in image pixels from the left and from the bottom
    int pixelWidth = 0, pixelHeight = 0;
    int screenWidth = 0, screenHeight = 0, refleshRate = 0;
    int avatar = -1;
    std::string path;
    std::string key;
    bool isError = false;

    // "size:…,position.x:…,position.y:…,pixel.width:…,pixel.height:…,screenWidth:…,screenHeight:…,
    // refleshRate:…,avatar:…,path:…,key:…,isError:True|False".
    std::string ToString() const;
  };

  // The face to measure: its centre and the head scale (the top of the head lies that far above
  // the centre along the camera's up axis). No target measures 0.
  struct Focus {
    engine::Ref<engine::Transform> target;
    float headScale = 0;
  };

  using OnBegin = std::function<Focus()>;
  using OnComplete = std::function<void(const Result&)>;

  // Captures run as routines of `owner` (they end with it).
  explicit ScreenCaptureController(engine::Component& owner);

  // Queues a capture. When its turn comes, `onBegin` prepares the scene (hides avatars) and names
  // the face; `waitForFrame` waits one more frame before the picture; `onComplete` gets the result
  // on the frame thread once the file is complete or the capture failed.
  void Capture(Command request, bool waitForFrame, OnBegin onBegin, OnComplete onComplete);
  // Captures queued or running.
  int pending() const { return *pending_; }

 private:
  engine::Component& owner_;
  std::shared_ptr<int> pending_ = std::make_shared<int>(0);
  std::shared_ptr<uint64_t> turn_ = std::make_shared<uint64_t>(0);  // the ticket whose turn it is
  uint64_t nextTicket_ = 0;
};

}  // namespace avs
