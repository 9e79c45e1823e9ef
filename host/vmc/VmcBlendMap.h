#pragma once
#include <optional>
#include <string_view>

namespace avs {

// What a VMC blend-shape name drives in the scene. VRM 0.x preset names and ARKit's 52 face
// names are known (matched ignoring case); docs/vmc.md lists the table.
class VmcBlendMap {
 public:
  enum class Target { None, A, I, U, E, O, Blink, BlinkL, BlinkR, Happy, Sad, Normal, Count };
  struct Entry {
    std::string_view name;
    Target target;
  };

  // The target of a name; nullopt when the name is neither a VRM preset nor an ARKit name.
  static std::optional<Target> Find(std::string_view name);
  static const Entry* begin();
  static const Entry* end();
};

}  // namespace avs
