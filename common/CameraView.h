#pragma once

namespace avs {

// The framings a host can ask for (SetCameraView); an avatar's view preset holds one camera status
// per view. Host names are the member names, matched ignoring letter case.
enum class CameraView { Default = 0, Wipe = 1, Round = 2, Singaro = 3, Pose = 4 };

}  // namespace avs
