/*
 * Turns the numeric log level into two switches, the verbose flag and the bundle log mode, setting
 * both for each known level.
 */
#include "common/Log.h"

#include "common/Verbose.h"

namespace avs {

void Log::SetLevel(int n) {
  level = n;
  switch (n) {
    case 0:
      Verbose::use = false;
      bundleMode = BundleLogMode::JustErrors;
      break;
    case 1:
      Verbose::use = false;
      bundleMode = BundleLogMode::All;
      break;
    case 2:
      Verbose::use = true;
      bundleMode = BundleLogMode::All;
      break;
    default:
      break;
  }
}

}  // namespace avs
