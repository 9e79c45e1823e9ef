#pragma once

namespace avs {

// The prop in the avatar's hands.
enum class GameDeviceMode { None = 0, Smartphone = 1, Microphone = 2 };

}  // namespace avs
