#pragma once

namespace avs {

// The scene's log level (0, 1 or 2; 1 at start). It switches verbose lines and the asset-bundle
// manager's log mode.
class Log {
 public:
  enum class BundleLogMode { JustErrors, All };

  static int Level() { return level; }
  // 0: verbose off, bundle log errors only; 1: verbose off, bundle log all; 2: verbose on, all.
  // Any other value is stored and changes neither switch.
  static void SetLevel(int n);
  static BundleLogMode bundleLogMode() { return bundleMode; }

 private:
  static inline int level = 1;
  static inline BundleLogMode bundleMode = BundleLogMode::All;
};

}  // namespace avs
