#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Color.h"
#include "engine/particles/Particle.h"

namespace engine {

// Emits and moves particles: a burst list and a rate over one `duration` cycle (repeated when
// `looping`), each particle starting at the object (within `radius`) with `startSpeed` along the
// object's forward axis, spread within a cone of `spreadAngle` degrees, falling with
// `gravityModifier` x gravity, its colour going from `startColor` to `startColor` x `endColor` and
// its size from `startSize` to `startSize` x `endSize` over its `startLifetime`.
//
// The particle buffer holds `maxParticles` and is made once, when the system first plays; updates
// allocate nothing. Play restarts a stopped system from time 0; a system with `playOnAwake` plays
// when it wakes and again whenever its object is switched back on. The system steps itself at every
// update while its object is active.
class ParticleSystem : public Behaviour {
  ENGINE_COMPONENT(ParticleSystem)
 public:
  struct Burst {
    ENGINE_RECORD(Burst)
    float time = 0;  // seconds into the cycle
    int count = 10;
  };

  float duration = 1.0f;
  bool looping = false;
  bool playOnAwake = true;
  bool worldSpace = true;  // particles stay where they were emitted when the object moves
  int maxParticles = 1000;
  float startLifetime = 1.0f;
  float startSpeed = 2.0f;
  float startSize = 0.1f;
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 1};
  float endSize = 1.0f;
  float gravityModifier = 0.0f;
  float spreadAngle = 25.0f;
  float radius = 0.0f;
  float rateOverTime = 10.0f;
  // Scales the rate (not the bursts); 0 stops new particles while those in flight live on.
  float emissionRateMultiplier = 1.0f;
  std::vector<Burst> bursts;

  void Start() override;

  // Restarts from time 0 (clearing what is in flight) when stopped; nothing when already playing.
  void Play();
  // Stops emitting; with `clear` also removes every particle at once.
  void Stop(bool clear = false);
  void Clear() { count_ = 0; }
  // Stop(true) then Play().
  void Restart();
  // Advances the simulation by `dt` seconds.
  void Simulate(float dt);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  float time() const { return time_; }
  int particleCount() const { return count_; }
  const Particle* particles() const { return buffer_.data(); }

 private:
  void Emit(int n);
  void Reserve();

  std::vector<Particle> buffer_;  // capacity maxParticles; the first count_ are alive
  int count_ = 0;
  bool playing_ = false;
  bool emitting_ = false;
  float time_ = 0;
  float rateCarry_ = 0;
  size_t nextBurst_ = 0;
  int64_t lastFrame_ = -2;
};

}  // namespace engine
