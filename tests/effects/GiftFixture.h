#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/AvatarEffect.h"
#include "effects/EffectController.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/content/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/time/Player.h"
#include "motion/AvatarEffectController.h"

namespace avs::test {

// A gift template built in code: a ground collector (top at y = 0), a fence, a small bouncy drop
// "GiftEffect_001" (with a hit particle), a big heavy one "GiftEffect_002" and a cracker
// "GiftEffect_901" (period 2 s, delay 1 s, a screen-effect material, two particle systems).
std::shared_ptr<engine::Prefab> MakeGiftTemplate();

// An avatar as the gift effects see it: a root with an AvatarEffectController whose head sphere
// sits on a head bone at `headAt`; every effect it receives is recorded.
struct TestAvatar {
  engine::GameObject* root = nullptr;
  engine::GameObject* headBone = nullptr;
  AvatarEffectController* effects = nullptr;
  std::vector<AvatarEffect> received;
  engine::Subscription sub;
  TestAvatar(engine::Scene& scene, glm::vec3 headAt, const std::string& name = "Avatar");
};

// A live scene with the effect controller and the gift template handed to it.
struct GiftScene {
  engine::Player player;
  engine::Scene& scene = player.scene();
  EffectController effect{scene};
  std::shared_ptr<engine::Prefab> gift = MakeGiftTemplate();
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) player.Step(1.0f / 60.0f);
  }
};

}  // namespace avs::test
