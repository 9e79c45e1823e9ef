#pragma once

namespace avs {

enum class FacialEventType { None = 0, Start = 1, End = 2 };
// A facial event's override of the gaze: None keeps the host's switch, Default centres the pupils,
// Gaze turns them to the camera.
enum class FacialForceGaze { None = 0, Default = 1, Gaze = 2 };

// What a motion's state sends the face when it starts and ends: whether blinking and lip sync stop
// for its length, and the gaze override.
struct FacialEvent {
  FacialEventType type = FacialEventType::None;
  bool forceStopBlink = false;
  bool forceStopLipSync = false;
  FacialForceGaze forceGaze = FacialForceGaze::None;
};

}  // namespace avs
