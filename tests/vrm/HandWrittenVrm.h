#pragma once
// A VRM 0.x file written here by hand, as JSON and a binary buffer, without the project's glTF
// writer: the kind of file another tool makes. A figure of boxes on the seventeen required humanoid
// bones, skinned, with two morph targets on the head ("blink", "a") bound to the Blink and A
// groups, an MToon material with a texture, and a spring-bone group on the head.
#include <cstdint>
#include <vector>

namespace avs::testing {

struct HandWrittenVrm {
  // The texture's size, or the PNG to embed as it stands (when not empty).
  int textureWidth = 8;
  int textureHeight = 8;
  std::vector<uint8_t> png;
  // How many times the spring group lists its root bone, and how many collider groups (each a
  // sphere on the head) it references.
  int springRootListings = 1;
  int colliderGroups = 1;

  std::vector<uint8_t> Write() const;
};

// A PNG that is only its header: IHDR with this size (CRC right) and IEND, no image data.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height);

}  // namespace avs::testing
