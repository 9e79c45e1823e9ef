#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace avs {

// Shows the bone list of the skinned mesh on its object: the names of the mesh's bones in weight
// order (a destroyed or missing bone reads "(missing)"), read when it starts or on Read().
class BoneChecker final : public engine::Behaviour {
 public:
  std::vector<std::string> bones;

  void Start() override { Read(); }
  void Read();
};

}  // namespace avs
