#pragma once

namespace avs {

enum class EmotionType { Normal = 0, Happy = 1, Sad = 2 };
enum class EmotionSubType { All = 0, Eye = 1, Mouth = 2, Motion = 3 };

}  // namespace avs
