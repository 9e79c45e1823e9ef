#pragma once
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/messaging/CommandTable.h"
#include "engine/time/Routine.h"
#include "scene/ApiRequest.h"

namespace avs {

class AvatarSceneManager;

// The host's request queue: each request waits on its own (one frame, the end of start-up, a visible
// current avatar), then calls its command by name on the named active scene object.
class ApiHandler : public engine::Behaviour {
 public:
  engine::Ref<AvatarSceneManager> manager;

  void Request(std::string_view msg);

  static const engine::CommandTable& Commands();
  const engine::CommandTable* commands() const override { return &Commands(); }

 private:
  engine::Routine Run(ApiRequest request);
};

}  // namespace avs
