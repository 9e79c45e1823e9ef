#pragma once
#include <cstdint>
#include <functional>

namespace engine {

// The virtual clocks of one scene, advanced by Player::Step.
class Time {
 public:
  float deltaTime() const { return deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  int64_t frameCount() const { return frameCount_; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

  // Seconds since start, unaffected by time scaling. By default it follows the frames (virtual
  // time); a host that paces frames to the wall clock installs a real clock.
  double realtimeSinceStartup() const { return realClock_ ? realClock_() : unscaledTime_; }
  void setRealClock(std::function<double()> clock) { realClock_ = std::move(clock); }

  void Advance(float unscaledDelta) {
    unscaledDeltaTime_ = unscaledDelta;
    deltaTime_ = unscaledDelta * timeScale_;
    unscaledTime_ += unscaledDelta;
    time_ += deltaTime_;
    ++frameCount_;
  }

 private:
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  double time_ = 0;
  double unscaledTime_ = 0;
  int64_t frameCount_ = 0;
  float timeScale_ = 1;
  std::function<double()> realClock_;
};

}  // namespace engine
