/*
 * Describes the settings records to the engine's type system, pairing each field name with its
 * member, and looks up the sway for a mimic mode. Each description is built on the first call and
 * shared by later ones. FaceTracker takes its sway from FindMimic and copies the result before
 * seeding it.
 */
#include "motion/FaceTrackerStatus.h"

#include <string>

#include "engine/log/Debug.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

// A member added to the struct stays out of this description until it gets a Field line here too.
const TypeInfo& FaceTrackerStatus::Track::StaticType() {
  static const TypeInfo t = TypeBuilder<Track>("FaceTrackerStatus.Track")
                                .Field("smooth", &Track::smooth)
                                .Field("damp", &Track::damp)
                                .Field("elastic", &Track::elastic)
                                .Field("posUpper", &Track::posUpper)
                                .Field("posLower", &Track::posLower)
                                .Field("angUpper", &Track::angUpper)
                                .Field("angLower", &Track::angLower)
                                .Build();
  return t;
}

// The function-local static is initialised once, even when several threads make the first call
// together.
const TypeInfo& FaceTrackerStatus::IKSettings::StaticType() {
  static const TypeInfo t = TypeBuilder<IKSettings>("FaceTrackerStatus.IKSettings")
                                .Field("weight", &IKSettings::weight)
                                .Field("bodyRotStiffness", &IKSettings::bodyRotStiffness)
                                .Field("rightLegSwivelOffset", &IKSettings::rightLegSwivelOffset)
                                .Field("leftLegSwivelOffset", &IKSettings::leftLegSwivelOffset)
                                .Build();
  return t;
}

// position and angles are noise combinators, registered as whole fields rather than number by
// number.
const TypeInfo& FaceTrackerStatus::Mimic::StaticType() {
  static const TypeInfo t = TypeBuilder<Mimic>("FaceTrackerStatus.Mimic")
                                .Field("mode", &Mimic::mode)
                                .Field("weight", &Mimic::weight)
                                .Field("position", &Mimic::position)
                                .Field("angles", &Mimic::angles)
                                .Build();
  return t;
}

// Track, IKSettings and Mimic appear here as fields, while their own members are listed in their
// own descriptions above.
const TypeInfo& FaceTrackerStatus::StaticType() {
  static const TypeInfo t = TypeBuilder<FaceTrackerStatus>("FaceTrackerStatus")
                                .Field("headAnchorAngles", &FaceTrackerStatus::headAnchorAngles)
                                .Field("weightMaxTime", &FaceTrackerStatus::weightMaxTime)
                                .Field("spineToSolver", &FaceTrackerStatus::spineToSolver)
                                .Field("defaultMimicMode", &FaceTrackerStatus::defaultMimicMode)
                                .Field("track", &FaceTrackerStatus::track)
                                .Field("ikSettings", &FaceTrackerStatus::ikSettings)
                                .Field("mimics", &FaceTrackerStatus::mimics)
                                .Build();
  return t;
}

// With two entries for one mode the earlier one wins. The reference points into mimics, so it
// holds just as long as that list is unchanged; keep a copy for longer use.
const FaceTrackerStatus::Mimic& FaceTrackerStatus::FindMimic(MimicMode mode) const {
  for (const Mimic& m : mimics)
    if (m.mode == mode) return m;
  // Static because a reference to it is returned. Its mode is None whatever was asked for, so a
  // tracker given it reports mimicEnabled as false. The warning is logged again on each failed
  // lookup.
  static const Mimic still;
  engine::Debug::LogWarning("FaceTrackerStatus: no mimic entry for mode " + std::to_string(static_cast<int>(mode)) +
                            "; the avatar keeps still");
  return still;
}

}  // namespace avs
