#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

// The bytes of a text (UTF-8 as stored), for the byte-oriented cipher calls.
inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace engine
