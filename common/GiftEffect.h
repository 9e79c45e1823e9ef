#pragma once

namespace avs {

// The kinds of gift effect.
enum class GiftEffect { Drop = 0, Cracker = 1 };

}  // namespace avs
