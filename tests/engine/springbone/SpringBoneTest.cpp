#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/springbone/SpringBone.h"
#include "engine/springbone/SpringBoneCollider.h"
#include "engine/springbone/SpringBoneSet.h"

namespace engine {
namespace {

// A chain root -> a -> b hanging sideways along +x from a fixed root, 0.1 apart.
struct Chain {
  Scene scene{false};
  GameObject& root = scene.CreateGameObject("root");
  GameObject& a = scene.CreateGameObject("a", &root.transform());
  GameObject& b = scene.CreateGameObject("b", &a.transform());
  SpringBone& bone = root.AddComponent<SpringBone>();
  Chain() {
    a.transform().setLocalPosition({0.1f, 0, 0});
    b.transform().setLocalPosition({0.1f, 0, 0});
    bone.rootBones = {&a.transform()};
  }
  void Run(int steps, float dt = 1.0f / 60.0f) {
    bone.Prepare();
    for (int i = 0; i < steps; ++i) bone.Advance(dt);
  }
  glm::vec3 Tail() const { return b.transform().position(); }
};

TEST(SpringBone, ChainsFallUnderGravityKeepTheirLengthAndSpringBackWhenStiff) {
  struct Case {
    float stiffness, gravity;
    bool falls;
  } cases[] = {{0, 2, true}, {4, 0, false}, {0, 0, false}};
  for (const Case& c : cases) {
    Chain chain;
    chain.bone.stiffnessForce = c.stiffness;
    chain.bone.gravityPower = c.gravity;
    chain.Run(120);
    const glm::vec3 tail = chain.Tail();
    EXPECT_EQ(tail.y < -0.05f, c.falls) << c.stiffness << " " << c.gravity << ": " << tail.y;
    EXPECT_NEAR(glm::length(tail - chain.a.transform().position()), 0.1f, 1e-3f);
    EXPECT_NEAR(chain.a.transform().position().x, 0.1f, 1e-6f);  // joints turn, they do not move
  }
  EXPECT_EQ(Chain().bone.jointCount(), 0u);  // nothing before the first Prepare
  // Pulled down, then let go: stiffness brings the chain back towards its rest direction.
  Chain chain;
  chain.bone.stiffnessForce = 0;
  chain.bone.gravityPower = 2;
  chain.Run(60);
  ASSERT_LT(chain.Tail().y, -0.05f);
  chain.bone.stiffnessForce = 4;
  chain.bone.gravityPower = 0;
  chain.Run(600);
  EXPECT_GT(chain.Tail().y, -0.01f);
}

TEST(SpringBone, CollidersKeepTheJointsOutAndDestroyedOnesAreSkipped) {
  Chain chain;
  chain.bone.gravityPower = 2;
  chain.bone.stiffnessForce = 0;
  chain.bone.hitRadius = 0.01f;
  GameObject& obstacle = chain.scene.CreateGameObject("obstacle");
  obstacle.transform().setLocalPosition({0.2f, -0.06f, 0});
  auto& collider = obstacle.AddComponent<SpringBoneCollider>();
  collider.colliders = {{{0, 0, 0}, 0.04f}};
  chain.bone.colliders = {&collider, nullptr};
  chain.Run(240);
  for (const glm::vec3 p : {chain.Tail()}) EXPECT_GE(glm::length(p - obstacle.transform().position()), 0.05f - 1e-3f);
  chain.scene.DestroyImmediate(obstacle);
  chain.Run(10);  // no crash, and the chain now falls freely
  EXPECT_LT(chain.Tail().y, -0.05f);
}

TEST(SpringBone, PrepareFindsTheJointsAgainWhenTheChainIsReplacedAndBadStepsAreIgnored) {
  Chain chain;
  chain.Run(1);
  EXPECT_EQ(chain.bone.jointCount(), 2u);  // a, and b with its 7 cm virtual tail
  const glm::quat before = chain.a.transform().localRotation();
  chain.bone.Advance(std::numeric_limits<float>::quiet_NaN());
  chain.bone.Advance(-1);
  EXPECT_EQ(chain.a.transform().localRotation(), before);
  chain.scene.DestroyImmediate(chain.b);
  chain.Run(1);
  EXPECT_EQ(chain.bone.jointCount(), 1u);
}

// One joint at a time, each reading its parent's pose from the transforms as it stands, the joints
// in depth order: the plain form of the step the component takes four joints at a time.
class OneJointAtATime {
 public:
  OneJointAtATime(const SpringBone& settings, const std::vector<Transform*>& roots) : s_(settings) {
    for (Transform* root : roots) Add(*root);
    std::stable_sort(joints_.begin(), joints_.end(), [](const Joint& a, const Joint& b) { return a.depth < b.depth; });
  }
  void Advance(float dt, const std::vector<std::pair<Transform*, SpringBoneCollider::Sphere>>& spheres) {
    const glm::vec3 gravity = s_.gravityDir * s_.gravityPower * dt;
    for (Joint& j : joints_) {
      Transform& t = *j.t;
      const glm::quat parentRotation = t.parent()->rotation();
      const glm::vec3 position = t.position();
      const glm::vec3 restAxis = parentRotation * j.restAxis;
      const float length = j.length * MaxAbs(t.lossyScale());
      auto keepLength = [&](const glm::vec3& p) { return position + glm::normalize(p - position) * length; };
      glm::vec3 next =
          keepLength(j.tail + (j.tail - j.prevTail) * (1 - s_.dragForce) + restAxis * s_.stiffnessForce * dt + gravity);
      for (const auto& [at, sphere] : spheres) {
        const glm::vec3 centre = at->TransformPoint(sphere.offset);
        const float r = sphere.radius * MaxAbs(at->lossyScale()) + s_.hitRadius;
        if (glm::length(next - centre) <= r) next = keepLength(centre + glm::normalize(next - centre) * r);
      }
      j.prevTail = j.tail;
      j.tail = next;
      const glm::vec3 from = j.restAxis, to = glm::normalize(glm::conjugate(parentRotation) * (next - position));
      const float d = glm::dot(from, to);
      const glm::quat turn =
          d > 0.999999f ? glm::quat(1, 0, 0, 0) : glm::normalize(glm::quat(1 + d, glm::cross(from, to)));
      t.setLocalRotation(turn * j.initialLocalRotation);
    }
  }

 private:
  struct Joint {
    Transform* t;
    size_t depth;
    glm::quat initialLocalRotation;
    glm::vec3 restAxis, tail, prevTail;
    float length;
  };
  static float MaxAbs(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }
  void Add(Transform& t) {
    size_t depth = 0;
    for (const Transform* up = t.parent(); up; up = up->parent()) ++depth;
    const glm::vec3 delta = t.position() - t.parent()->position();
    const glm::vec3 localTail = t.childCount() > 0
                                    ? t.GetChild(0)->localPosition()
                                    : t.InverseTransformPoint(t.position() + glm::normalize(delta) * 0.07f);
    const glm::vec3 tail = t.TransformPoint(localTail);
    joints_.push_back({&t, depth, t.localRotation(), t.localRotation() * glm::normalize(localTail), tail, tail,
                       glm::length(localTail)});
    for (Transform* child : t.children()) Add(*child);
  }
  const SpringBone& s_;
  std::vector<Joint> joints_;
};

// Trees of every shape the grouping meets: five chains of uneven lengths from two depths, a joint
// with three children, a root below another root's joint, a stretched parent and joint, colliders
// the joints run into, all under a head that turns and moves every frame; and a chain on its own,
// whose every level has one joint (stepped one float at a time rather than in lanes).
TEST(SpringBone, EveryShapeOfTreeStepsAsOneJointAtATimeWould) {
  struct Rig {
    Scene scene{false};
    GameObject& head = scene.CreateGameObject("head");
    std::vector<Transform*> roots;
    std::vector<std::pair<Transform*, SpringBoneCollider::Sphere>> spheres;
    std::vector<SpringBoneCollider*> colliders;
    std::vector<Transform*> all;
    Transform& Add(Transform& parent, glm::vec3 at) {
      Transform& t = scene.CreateGameObject("j", &parent).transform();
      t.setLocalPosition(at);
      t.setLocalRotation(glm::angleAxis(0.2f * float(all.size() % 3), glm::normalize(glm::vec3(1, 0.5f, 0.2f))));
      all.push_back(&t);
      return t;
    }
    Transform& Chain(Transform& parent, glm::vec3 at, int joints) {
      Transform& first = Add(parent, at);
      Transform* t = &first;
      for (int k = 1; k < joints; ++k) t = &Add(*t, {0, -0.03f, 0.005f * float(k)});
      return first;
    }
    explicit Rig(bool lone) {
      Transform& h = head.transform();
      for (int c = 0; c < (lone ? 0 : 5); ++c)
        roots.push_back(&Chain(h, {0.1f * std::cos(float(c)), 0.05f, 0.1f * std::sin(float(c))}, 2 + c));
      if (lone) {
        roots.push_back(&Chain(h, {0.1f, 0, 0.02f}, 6));
        roots[0]->GetChild(0)->setLocalScale({1, 1.5f, 1});
      } else {
        Transform& deep = Add(Add(h, {0, 0.1f, 0}), {0, 0.02f, 0});  // a root two levels down
        deep.parent()->setLocalScale({1.5f, 0.7f, 1});
        roots.push_back(&deep);
        Transform& fork = Add(deep, {0, -0.03f, 0});
        for (int c = 0; c < 3; ++c) Chain(fork, {0.02f * float(c - 1), -0.03f, 0}, 3);
        fork.setLocalScale({1, 2, 1});
        roots.push_back(roots[4]->GetChild(0)->GetChild(0));  // already a joint of the fifth chain
      }
      for (const auto& [offset, radius] : {std::pair{glm::vec3(0, 0, 0), 0.09f}, {glm::vec3(0.05f, -0.1f, 0), 0.06f}}) {
        auto& c = h.gameObject().AddComponent<SpringBoneCollider>();
        c.colliders = {{offset, radius}};
        colliders.push_back(&c);
        spheres.push_back({&h, {offset, radius}});
      }
    }
    void Move(int frame) {
      head.transform().setLocalRotation(glm::angleAxis(0.4f * std::sin(0.1f * float(frame)), glm::vec3(0, 1, 0)));
      head.transform().setLocalPosition({0.05f * std::sin(0.07f * float(frame)), 1.5f, 0});
    }
  };
  for (const bool lone : {false, true}) {
    Rig lanes(lone), plain(lone);
    SpringBone& bone = lanes.head.AddComponent<SpringBone>();
    bone.gravityPower = 0.5f;
    bone.stiffnessForce = 0.8f;
    bone.rootBones.assign(lanes.roots.begin(), lanes.roots.end());
    for (SpringBoneCollider* c : lanes.colliders) bone.colliders.emplace_back(c);
    OneJointAtATime reference(bone, plain.roots);
    for (int frame = 0; frame < 120; ++frame) {
      lanes.Move(frame);
      plain.Move(frame);
      bone.Step(1.0f / 60.0f);
      reference.Advance(1.0f / 60.0f, plain.spheres);
    }
    EXPECT_EQ(bone.jointCount(), lone ? 6u : 35u);
    for (size_t i = 0; i < lanes.all.size(); ++i) {
      const glm::vec3 p = lanes.all[i]->position(), q = plain.all[i]->position();
      EXPECT_NEAR(glm::length(p - q), 0.0f, 1e-5f) << "lone " << lone << ", joint " << i;
      EXPECT_NEAR(glm::dot(lanes.all[i]->rotation(), plain.all[i]->rotation()), 1.0f, 1e-5f)
          << "lone " << lone << ", joint " << i;
    }
  }
}

// Components stepped together by a SpringBoneSet end where stepping them one after another leaves
// them, also when their order matters: one whose collider sits on another's joint, one whose root
// hangs below another's. On the way, what the set keeps between steps changes under it: a
// component steps on its own, settings change, a collider is switched off and on, another collider
// group takes its place in the lists, the set is replaced by a new one, a component is destroyed.
TEST(SpringBone, ASetStepsItsComponentsAsOneAfterAnotherWould) {
  struct Rig {
    Scene scene{false};
    GameObject& body = scene.CreateGameObject("body");
    std::vector<SpringBone*> bones;
    std::vector<Transform*> joints;
    // Returns the chain's first joint.
    Transform& Chain(Transform& parent, glm::vec3 at, int length) {
      Transform* t = &parent;
      for (int k = 0; k < length; ++k) {
        t = &scene.CreateGameObject("j", t).transform();
        t->setLocalPosition(k == 0 ? at : glm::vec3(0.01f, -0.04f, 0));
        joints.push_back(t);
      }
      return *joints[joints.size() - size_t(length)];
    }
    SpringBone& Bone(Transform& root, float stiffness, float gravity,
                     const std::vector<SpringBoneCollider*>& colliders) {
      auto& bone = body.AddComponent<SpringBone>();
      bone.stiffnessForce = stiffness;
      bone.gravityPower = gravity;
      bone.dragForce = 0.3f + 0.1f * float(bones.size());
      bone.rootBones = {&root};
      for (SpringBoneCollider* c : colliders) bone.colliders.emplace_back(c);
      bones.push_back(&bone);
      return bone;
    }
    SpringBoneCollider& Collider(Transform& at, glm::vec3 offset, float radius) {
      auto& c = at.gameObject().AddComponent<SpringBoneCollider>();
      c.colliders = {{offset, radius}};
      return c;
    }
    explicit Rig(int variant) {
      Transform& b = body.transform();
      SpringBoneCollider& chest = Collider(b, {0, -0.05f, 0.02f}, 0.08f);
      for (int c = 0; c < 6; ++c)
        Bone(Chain(b, {0.06f * float(c - 3), 0, 0.05f}, 1 + c % 3), 0.5f + 0.1f * float(c), 0.3f * float(c % 2),
             {&chest});
      if (variant == 1)  // a chain next to a collider on the first chain's joint
        Bone(Chain(b, {-0.16f, 0, 0.1f}, 3), 0.4f, 0.2f, {&Collider(*joints[0], {0.03f, -0.05f, 0.03f}, 0.05f)});
      if (variant == 2) Bone(*joints[1], 0.7f, 0.1f, {});  // in the second chain
    }
  };
  for (int variant = 0; variant < 3; ++variant) {
    Rig together(variant), alone(variant);
    auto set = std::make_unique<SpringBoneSet>();
    for (int frame = 0; frame < 90; ++frame) {
      for (Rig* rig : {&together, &alone}) {
        rig->body.transform().setLocalRotation(
            glm::angleAxis(0.5f * std::sin(0.1f * float(frame)), glm::vec3(0, 0, 1)));
        SpringBoneCollider& chest = *rig->body.GetComponent<SpringBoneCollider>();
        if (frame == 20) rig->bones[2]->Step(1.0f / 60.0f);
        if (frame == 30) {
          rig->bones[1]->stiffnessForce = 0.1f;
          rig->bones[3]->dragForce = 0.9f;
          rig->bones[4]->hitRadius = 0.05f;
        }
        if (frame == 40 || frame == 50) chest.setEnabled(frame == 50);
        if (frame == 55) {  // the chest's sphere moves to another collider group
          const Ref<SpringBoneCollider> moved = &rig->Collider(rig->body.transform(), {0.03f, -0.06f, 0.02f}, 0.08f);
          for (SpringBone* bone : rig->bones)
            std::replace(bone->colliders.begin(), bone->colliders.end(), Ref<SpringBoneCollider>(&chest), moved);
        }
        if (frame == 70) {
          rig->scene.DestroyImmediate(*rig->bones[5]);
          rig->bones.erase(rig->bones.begin() + 5);
        }
      }
      if (frame == 60) set = std::make_unique<SpringBoneSet>();
      set->Step(together.bones, 1.0f / 60.0f);
      for (SpringBone* bone : alone.bones) bone->Step(1.0f / 60.0f);
      // Every frame, positions and rotations (a chain's last joint moves no position): a change the
      // set missed shows at once and fades within a second.
      float worst = 0;
      for (size_t i = 0; i < alone.joints.size(); ++i) {
        const glm::quat a = together.joints[i]->rotation(), b = alone.joints[i]->rotation();
        worst = std::max({worst, glm::length(together.joints[i]->position() - alone.joints[i]->position()),
                          glm::length(glm::vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w))});
      }
      EXPECT_LE(worst, 1e-6f) << "variant " << variant << ", frame " << frame;
    }
    for (size_t i = 0; i < alone.joints.size(); ++i)
      EXPECT_NEAR(glm::length(together.joints[i]->position() - alone.joints[i]->position()), 0.0f, 1e-6f)
          << "variant " << variant << ", joint " << i;
  }
}

}  // namespace
}  // namespace engine
