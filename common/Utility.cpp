/*
 * Small helpers for coroutines, colours, transforms and object removal. DoWaitUntil starts its
 * coroutine itself, on the owner's scene, while Routine only returns one for the caller to start.
 * The rest act at once on what they are given.
 */
#include "common/Utility.h"

#include <string_view>

#include <glm/common.hpp>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/math/Euler.h"

namespace avs {

engine::RoutineHandle Utility::DoWaitUntil(engine::Component& owner, std::function<void()> action,
                                           std::function<bool()> predicate) {
  // The functions are passed as parameters, not captured: a coroutine keeps its parameters in its
  // frame, whereas captures would die with this local lambda.
  auto body = [](std::function<void()> action, std::function<bool()> predicate) -> engine::Routine {
    co_await engine::WaitUntil(std::move(predicate));
    action();
  };
  return owner.scene().StartRoutine(owner, body(std::move(action), std::move(predicate)));
}

// The condition is tested before each update, so if it is false at the start onComplete runs
// without any onUpdate. If it holds twice and then fails, there are two updates and one
// completion.
engine::Routine Utility::Routine(std::function<void()> onUpdate, std::function<void()> onComplete,
                                 std::function<bool()> canContinue) {
  for (;;) {
    if (!canContinue()) {
      onComplete();
      co_return;
    }
    onUpdate();
    co_await engine::NextFrame();
  }
}

engine::Color Utility::MustParseHtmlString(std::string_view text) {
  // Accepts codes with or without the leading mark, "ff0000" as well as "#ff0000"; text that does
  // not parse gives white.
  std::string code(text);
  if (code.empty() || code.front() != '#') code.insert(code.begin(), '#');
  return engine::Color::ParseHtml(code).value_or(engine::Color::White());
}

void Utility::SetParentKeepLocal(engine::Transform& transform, engine::Transform* parent) {
  // Read before the parent changes and written back after, so the local values survive whatever
  // SetParent does to them.
  const glm::vec3 p = transform.localPosition();
  const glm::quat r = transform.localRotation();
  const glm::vec3 s = transform.localScale();
  transform.SetParent(parent);
  transform.setLocalPosition(p);
  transform.setLocalRotation(r);
  transform.setLocalScale(s);
}

void Utility::SetZeroAndOne(engine::Transform& transform) {
  transform.setLocalPosition(glm::vec3(0));
  transform.setLocalRotation(glm::quat(1, 0, 0, 0));
  transform.setLocalScale(glm::vec3(1));
}

glm::vec3 Utility::Clamp(const glm::vec3& value, const glm::vec3& lower, const glm::vec3& upper) {
  return glm::clamp(value, lower, upper);
}

glm::vec3 Utility::ClampAngles(const glm::vec3& value, const glm::vec3& lower, const glm::vec3& upper) {
  // Wrapping first lets 350 degrees count as -10, which passes limits of -30 and 30 unchanged;
  // clamped directly it would become 30.
  const glm::vec3 wrapped(engine::WrapAngle180(value.x), engine::WrapAngle180(value.y), engine::WrapAngle180(value.z));
  return Clamp(wrapped, lower, upper);
}

void Utility::DestroyWithSafeName(engine::GameObject& object) {
  // Renaming the whole subtree first, inactive objects included, keeps lookups by name, such as
  // SkinBinder's, from picking a doomed object over its replacement.
  object.Visit(true, [](engine::GameObject& go) {
    go.setName(go.name() + "_TBD");
    return true;
  });
  object.scene().Destroy(object);
}

}  // namespace avs
