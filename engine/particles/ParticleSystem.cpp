/*
 * Emits, moves and retires particles in a fixed array whose first count_ entries are alive. Start
 * hooks a callback to every update that restarts the system after a gap in the frames and then
 * calls Simulate. Simulate first walks the emission cycle, handing bursts and the accumulated rate
 * to Emit, then ages and moves the live particles, new ones included. Reserve has to size the
 * array before Emit can add to it, since Emit stops when the array is full.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
constexpr int kMaxParticlesCap = 100000;

glm::vec4 Vec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

const TypeInfo& ParticleSystem::Burst::StaticType() {
  static const TypeInfo t =
      TypeBuilder<Burst>("ParticleSystem.Burst").Field("time", &Burst::time).Field("count", &Burst::count).Build();
  return t;
}

const TypeInfo& ParticleSystem::StaticType() {
  static const TypeInfo t = TypeBuilder<ParticleSystem>("ParticleSystem")
                                .Base<Behaviour>()
                                .Field("duration", &ParticleSystem::duration)
                                .Field("looping", &ParticleSystem::looping)
                                .Field("playOnAwake", &ParticleSystem::playOnAwake)
                                .Field("worldSpace", &ParticleSystem::worldSpace)
                                .Field("maxParticles", &ParticleSystem::maxParticles)
                                .Field("startLifetime", &ParticleSystem::startLifetime)
                                .Field("startSpeed", &ParticleSystem::startSpeed)
                                .Field("startSize", &ParticleSystem::startSize)
                                .Field("startColor", &ParticleSystem::startColor)
                                .Field("endColor", &ParticleSystem::endColor)
                                .Field("endSize", &ParticleSystem::endSize)
                                .Field("gravityModifier", &ParticleSystem::gravityModifier)
                                .Field("spreadAngle", &ParticleSystem::spreadAngle)
                                .Field("radius", &ParticleSystem::radius)
                                .Field("rateOverTime", &ParticleSystem::rateOverTime)
                                .Field("emissionRateMultiplier", &ParticleSystem::emissionRateMultiplier)
                                .Field("bursts", &ParticleSystem::bursts)
                                .Build();
  return t;
}

void ParticleSystem::Start() {
  Reserve();
  scene().EveryUpdate(*this, [this] {
    // lastFrame_ starts at -2, so even a first frame numbered 0 is not its successor (-1) and
    // counts as a gap.
    const int64_t frame = scene().time().frameCount();
    // Not updated last frame: the object was off (or this is the first frame) and comes back now.
    if (frame != lastFrame_ + 1 && playOnAwake) Restart();
    lastFrame_ = frame;
    Simulate(scene().time().deltaTime());
  });
}

void ParticleSystem::Reserve() {
  const size_t capacity = static_cast<size_t>(std::clamp(maxParticles, 0, kMaxParticlesCap));
  if (buffer_.size() != capacity) {
    buffer_.assign(capacity, Particle{});
    count_ = std::min(count_, static_cast<int>(capacity));
  }
}

void ParticleSystem::Play() {
  if (playing_) return;
  Reserve();
  count_ = 0;
  playing_ = emitting_ = true;
  time_ = 0;
  rateCarry_ = 0;
  nextBurst_ = 0;
}

void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  // Without `clear`, playing_ stays true so that Simulate goes on moving the particles in flight;
  // it ends the play when the last one dies.
  if (clear) {
    count_ = 0;
    playing_ = false;
  }
}

void ParticleSystem::Restart() {
  // Stop(true) clears playing_; while that is set, Play returns at once.
  Stop(true);
  Play();
}

void ParticleSystem::Emit(int n) {
  if (n <= 0) return;
  Random& random = scene().random();
  const Transform& t = transform();
  const glm::vec3 origin = worldSpace ? t.position() : glm::vec3(0);
  const glm::quat rotation = worldSpace ? t.rotation() : glm::quat(1, 0, 0, 0);
  const float spread = glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f));
  const float lifetime = std::max(startLifetime, 1e-3f);
  const int capacity = static_cast<int>(buffer_.size());
  // Once the buffer is full, the rest of the `n` particles are dropped, not queued.
  for (int i = 0; i < n && count_ < capacity; ++i) {
    // A direction in the cone around +z: uniform over the cap's area.
    const float cosMax = std::cos(spread);
    // Equal steps in z cover equal areas of a sphere. For a 60 degree spread cosMax is 0.5, so a
    // random value of 0.5 gives z = 0.75.
    const float z = 1.0f - random.value() * (1.0f - cosMax);
    const float phi = random.value() * 6.2831853f;
    // Rounding can push 1 - z * z just below zero, whose root would be NaN.
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const glm::vec3 dir = rotation * glm::vec3(r * std::cos(phi), r * std::sin(phi), z);
    glm::vec3 offset(0);
    if (radius > 0) {
      // Points of the cube that fall outside the unit ball are drawn again, so the offsets do not
      // gather towards the cube's corners.
      do offset = glm::vec3(random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f));
      while (glm::dot(offset, offset) > 1.0f);
      offset = rotation * (offset * radius);
    }
    Particle& p = buffer_[count_++];
    p.position = origin + offset;
    p.velocity = dir * startSpeed;
    p.age = 0;
    p.lifetime = lifetime;
    p.size = p.currentSize = startSize;
    p.color = Vec(startColor);
  }
}

void ParticleSystem::Simulate(float dt) {
  // Written as !(dt > 0) so that NaN is refused too.
  if (!playing_ || !(dt > 0)) return;
  if (emitting_) {
    const float cycle = std::max(duration, 1e-3f);
    float remaining = dt;
    while (remaining > 0 && emitting_) {
      // A step ends at the cycle's end at the latest. With a duration of 1, time_ at 0.9 and dt
      // 0.3, a looping system takes 0.1, wraps to 0 and takes the other 0.2.
      const float step = std::min(remaining, cycle - time_);
      const float end = time_ + step;
      // nextBurst_ only moves forward within a cycle, so the list should be in order of time. A
      // burst exactly at `end` fires now and is not repeated by the next step.
      while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= end) {
        if (bursts[nextBurst_].time >= time_) Emit(bursts[nextBurst_].count);
        ++nextBurst_;
      }
      // Keeps the fraction of a particle between steps: at 10 a second and steps of 0.016 s each
      // adds 0.16, so the seventh step reaches 1.12, emits one and keeps 0.12.
      rateCarry_ += std::max(rateOverTime * emissionRateMultiplier, 0.0f) * step;
      const int n = static_cast<int>(rateCarry_);
      rateCarry_ -= static_cast<float>(n);
      Emit(n);
      time_ = end;
      remaining -= step;
      if (time_ >= cycle - 1e-6f) {
        if (looping) {
          time_ = 0;
          nextBurst_ = 0;
        } else {
          emitting_ = false;
        }
      }
    }
  }
  const glm::vec3 gravity(0, -kGravity * gravityModifier, 0);
  const glm::vec4 start = Vec(startColor), end = Vec(startColor) * Vec(endColor);
  for (int i = 0; i < count_;) {
    Particle& p = buffer_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last live particle fills the gap, and `i` stays put so that this one is updated as
      // well.
      p = buffer_[--count_];
      continue;
    }
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    const float k = p.age / p.lifetime;
    p.color = start + (end - start) * k;
    // A size of 0.1 with endSize 3 is 0.1 * (1 + 2 * 0.5) = 0.2 at half its life.
    p.currentSize = p.size * (1.0f + (endSize - 1.0f) * k);
    ++i;
  }
  if (!emitting_ && count_ == 0) playing_ = false;
}

}  // namespace engine
