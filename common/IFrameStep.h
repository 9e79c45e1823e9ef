#pragma once

namespace avs {

// A controller's step in an avatar's frame: the avatar calls it once per frame, at the slot it fills
// in the avatar's frame list (Avatar::Frame), with the frame time in seconds. Controllers of any
// layer implement it; the avatar holds them through weak handles and skips destroyed ones.
class IFrameStep {
 public:
  virtual void Step(float dt) = 0;

 protected:
  ~IFrameStep() = default;
};

}  // namespace avs
