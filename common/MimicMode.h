#pragma once

namespace avs {

// How the face tracker mimics the user ("None", "Default", "Singaro").
enum class MimicMode { None = 0, Default = 1, Singaro = 2 };

}  // namespace avs
