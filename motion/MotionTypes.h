#pragma once

namespace avs {

// Registers the component, data-asset and state-behaviour types of expression and motion (and the
// engine's animation types) by the names templates and controllers use.
struct MotionTypes {
  static void Register();
};

}  // namespace avs
