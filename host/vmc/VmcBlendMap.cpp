/*
 * Translates the blend-shape names of incoming tracking into the few targets the scene can show.
 * One constant table holds both naming schemes, and several names may share a target, so a caller
 * has to merge their values itself. Lookup separates a known name without an effect, which yields
 * Target::None, from an unknown one, which yields nothing.
 */
#include "host/vmc/VmcBlendMap.h"

#include <iterator>

#include "engine/text/Text.h"

namespace avs {
namespace {

using T = VmcBlendMap::Target;

// Mouth shapes: the open jaw is "a", stretched lips "i", pursed lips "u", the lowered lower lip "e",
// the funnel "o". A smile reads as happy, a frown as sad. Other names are known and unused.
constexpr VmcBlendMap::Entry kEntries[] = {
    // VRM 0.x presets
    {"Neutral", T::Normal}, {"A", T::A}, {"I", T::I}, {"U", T::U}, {"E", T::E}, {"O", T::O},
    {"Blink", T::Blink}, {"Blink_L", T::BlinkL}, {"Blink_R", T::BlinkR}, {"Joy", T::Happy}, {"Fun", T::Happy},
    {"Sorrow", T::Sad}, {"Angry", T::None}, {"LookUp", T::None}, {"LookDown", T::None}, {"LookLeft", T::None},
    {"LookRight", T::None},
    // ARKit face names
    {"eyeBlinkLeft", T::BlinkL}, {"eyeBlinkRight", T::BlinkR}, {"jawOpen", T::A}, {"mouthStretchLeft", T::I},
    {"mouthStretchRight", T::I}, {"mouthPucker", T::U}, {"mouthLowerDownLeft", T::E}, {"mouthLowerDownRight", T::E},
    {"mouthFunnel", T::O}, {"mouthSmileLeft", T::Happy}, {"mouthSmileRight", T::Happy}, {"mouthFrownLeft", T::Sad},
    {"mouthFrownRight", T::Sad}, {"eyeLookDownLeft", T::None}, {"eyeLookInLeft", T::None},
    {"eyeLookOutLeft", T::None}, {"eyeLookUpLeft", T::None}, {"eyeSquintLeft", T::None}, {"eyeWideLeft", T::None},
    {"eyeLookDownRight", T::None}, {"eyeLookInRight", T::None}, {"eyeLookOutRight", T::None},
    {"eyeLookUpRight", T::None}, {"eyeSquintRight", T::None}, {"eyeWideRight", T::None}, {"jawForward", T::None},
    {"jawLeft", T::None}, {"jawRight", T::None}, {"mouthClose", T::None}, {"mouthLeft", T::None},
    {"mouthRight", T::None}, {"mouthDimpleLeft", T::None}, {"mouthDimpleRight", T::None},
    {"mouthRollLower", T::None}, {"mouthRollUpper", T::None}, {"mouthShrugLower", T::None},
    {"mouthShrugUpper", T::None}, {"mouthPressLeft", T::None}, {"mouthPressRight", T::None},
    {"mouthUpperUpLeft", T::None}, {"mouthUpperUpRight", T::None}, {"browDownLeft", T::None},
    {"browDownRight", T::None}, {"browInnerUp", T::None}, {"browOuterUpLeft", T::None},
    {"browOuterUpRight", T::None}, {"cheekPuff", T::None}, {"cheekSquintLeft", T::None},
    {"cheekSquintRight", T::None}, {"noseSneerLeft", T::None}, {"noseSneerRight", T::None},
    {"tongueOut", T::None},
};

}  // namespace

// Scans the table in order and returns the first match, so "JAWOPEN" gives A just as "jawOpen"
// does. A known but unused name such as "cheekPuff" gives Target::None, which still tests as
// found.
std::optional<VmcBlendMap::Target> VmcBlendMap::Find(std::string_view name) {
  for (const Entry& e : kEntries)
    if (engine::text::EqualsIgnoreCase(e.name, name)) return e.target;
  // VmcReceiver counts this result as an ignored message, unlike Target::None.
  return std::nullopt;
}

// Together with end() this lets a range-for loop over a VmcBlendMap object walk the whole table in
// its written order.
const VmcBlendMap::Entry* VmcBlendMap::begin() { return std::begin(kEntries); }
const VmcBlendMap::Entry* VmcBlendMap::end() { return std::end(kEntries); }

}  // namespace avs
