#pragma once

namespace avs {

enum class Gender { Male = 0, Female = 1 };

}  // namespace avs
