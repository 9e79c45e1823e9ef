#pragma once
#include <string_view>

namespace avs {

// Verbose log lines: "Verbose>> {obj}: {tag} > {msg}", written only while `use` is on.
class Verbose {
 public:
  static inline bool use = false;
  static void Log(std::string_view obj, std::string_view tag, std::string_view msg);
};

}  // namespace avs
