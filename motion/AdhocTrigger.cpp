/*
 * Registers the record's five fields under their text names, so that content can fill them by key;
 * the table is built on the first call and later calls return the same object.
 */
#include "motion/AdhocTrigger.h"

namespace avs {

const engine::TypeInfo& AdhocTrigger::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<AdhocTrigger>("AdhocTrigger")
                                        .Field("key", &AdhocTrigger::key)
                                        .Field("name", &AdhocTrigger::name)
                                        .Field("action", &AdhocTrigger::action)
                                        .Field("clip", &AdhocTrigger::clip)
                                        .Field("gaze", &AdhocTrigger::gaze)
                                        .Build();
  return t;
}

}  // namespace avs
