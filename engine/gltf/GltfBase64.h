#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Base64 (RFC 4648, standard alphabet, padded) for glTF data URIs.
class GltfBase64 {
 public:
  static std::string Encode(std::span<const uint8_t> bytes);
  // nullopt for a character outside the alphabet or a bad length.
  static std::optional<std::vector<uint8_t>> Decode(std::string_view text);
};

}  // namespace engine
