#pragma once

namespace avs {

// Play modes, in the order their host names are listed ("Stand", "Game_Single", "Game_Double",
// "PhotoBooth", "Singaro").
enum class Play { Stand = 0, GameSingle = 1, GameDouble = 2, PhotoBooth = 3, Singaro = 4 };

}  // namespace avs
