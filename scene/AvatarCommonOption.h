#pragma once
#include <string_view>

#include "engine/rx/Subject.h"

namespace avs {

// The host's options ("logLevel:2;vSyncCount:2"); only "loglevel" is acted on.
class AvatarCommonOption {
 public:
  int logLevel = 1;

  // Reads the option string and publishes the record. An item without ":" or a log level that is no
  // integer ends the parse unpublished (items before it keep their effect on the record).
  void Parse(std::string_view command);
  // Publishes the record unchanged.
  void Apply() { subUpdate.Publish(*this); }
  engine::Subject<AvatarCommonOption>& OnUpdate() { return subUpdate; }

 private:
  engine::Subject<AvatarCommonOption> subUpdate;
};

}  // namespace avs
