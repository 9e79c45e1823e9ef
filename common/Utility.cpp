#include "common/Utility.h"

#include <string_view>
#include <unordered_map>

#include <glm/common.hpp>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/math/Euler.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace avs {

engine::RoutineHandle Utility::DoWaitUntil(engine::Component& owner, std::function<void()> action,
                                           std::function<bool()> predicate) {
  auto body = [](std::function<void()> action, std::function<bool()> predicate) -> engine::Routine {
    co_await engine::WaitUntil(std::move(predicate));
    action();
  };
  return owner.scene().StartRoutine(owner, body(std::move(action), std::move(predicate)));
}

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
  std::string code(text);
  if (code.empty() || code.front() != '#') code.insert(code.begin(), '#');
  return engine::Color::ParseHtml(code).value_or(engine::Color::White());
}

void Utility::SetParentKeepLocal(engine::Transform& transform, engine::Transform* parent) {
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
  const glm::vec3 wrapped(engine::WrapAngle180(value.x), engine::WrapAngle180(value.y), engine::WrapAngle180(value.z));
  return Clamp(wrapped, lower, upper);
}

void Utility::DestroyWithSafeName(engine::GameObject& object) {
  object.Visit(true, [](engine::GameObject& go) {
    go.setName(go.name() + "_TBD");
    return true;
  });
  object.scene().Destroy(object);
}

namespace {

// The first object of each name below `root`, depth-first pre-order, inactive ones included.
std::unordered_map<std::string_view, engine::Transform*> BonesByName(engine::GameObject& root) {
  std::unordered_map<std::string_view, engine::Transform*> bones;
  root.Visit(true, [&](engine::GameObject& go) {
    bones.emplace(go.name(), &go.transform());
    return true;
  });
  return bones;
}

void CopySkinWith(const std::unordered_map<std::string_view, engine::Transform*>& byName,
                  const engine::SkinnedMeshRenderer& source, engine::SkinnedMeshRenderer& target) {
  target.sharedMesh = source.sharedMesh;
  target.sharedMaterials = source.sharedMaterials;
  std::vector<engine::Ref<engine::Transform>> bones;
  bones.reserve(source.bones.size());
  for (const auto& bone : source.bones) {
    const engine::Transform* b = bone.get();
    auto it = b ? byName.find(b->gameObject().name()) : byName.end();
    bones.emplace_back(it == byName.end() ? nullptr : it->second);
  }
  if (const engine::Transform* present = target.rootBone.get()) {
    const std::string& name = present->gameObject().name();
    for (const auto& bone : bones)
      if (engine::Transform* b = bone.get(); b && b->gameObject().name() == name) {
        target.rootBone = bone;
        break;
      }
  }
  target.bones = std::move(bones);
}

}  // namespace

void Utility::CopySkin(engine::GameObject& root, const engine::SkinnedMeshRenderer* source,
                       engine::SkinnedMeshRenderer* target) {
  if (!source || !target) {
    engine::Debug::LogWarning(std::string("Utility.CopySkin: no ") + (source ? "target" : "source") +
                              " skinned mesh; ignoring");
    return;
  }
  CopySkinWith(BonesByName(root), *source, *target);
}

void Utility::CopySkinAll(engine::GameObject& root, const std::vector<engine::Ref<engine::GameObject>>& sources,
                          const std::vector<engine::Ref<engine::GameObject>>& targets) {
  std::unordered_map<std::string_view, engine::Transform*> byName;
  bool indexed = false;
  for (const auto& s : sources) {
    const engine::GameObject* from = s.get();
    if (!from) continue;
    for (const auto* skin : from->GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) {
      engine::SkinnedMeshRenderer* match = nullptr;
      for (const auto& t : targets) {
        const engine::GameObject* to = t.get();
        if (!to) continue;
        for (auto* candidate : to->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
          if (candidate->gameObject().name() == skin->gameObject().name()) {
            match = candidate;
            break;
          }
        if (match) break;
      }
      if (!match) continue;
      if (!indexed) {
        byName = BonesByName(root);
        indexed = true;
      }
      CopySkinWith(byName, *skin, *match);
    }
  }
}

}  // namespace avs
