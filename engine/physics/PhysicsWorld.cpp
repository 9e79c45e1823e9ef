/*
 * Runs a Bullet world for a scene and keeps it in step with the scene's objects. Colliders and
 * rigidbodies register here, and the next step groups them into bodies. Simulate cuts frame time
 * into fixed steps. In each Step the order matters: Sync brings transforms into Bullet, Bullet
 * moves the bodies, WriteBack returns their poses, CollectContacts finds new touches and Deliver
 * tells the listeners. A dynamic body's velocity lives in Bullet while it is in the world and in
 * its Rigidbody otherwise, so it is copied across whenever the body enters or leaves.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionListener.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {

// A contact counts once the surfaces are this close (Bullet keeps points a little before touching).
constexpr btScalar kTouchDistance = 0.005f;

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
// glm's constructor takes w first while Bullet's takes it last.
glm::quat Glm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// A Bullet pose has no scale; Rebuild works the scale into the shapes instead.
btTransform PoseOf(const Transform& t) { return btTransform(Bt(t.rotation()), Bt(t.position())); }

// Used to keep a sphere round under uneven scale: a scale of (1, -3, 2) gives 3.
float MaxAbs(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// Surfaces bounce as much as the bouncier of the two.
btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return std::max(a->getRestitution(), b->getRestitution());
}

struct WorldsOfScenes {
  // Held by Ref so that a destroyed world reads as null and Of makes a new one.
  std::unordered_map<const Scene*, Ref<PhysicsWorld>> worlds;
  static WorldsOfScenes& Get() {
    static WorldsOfScenes w;
    return w;
  }
};

}  // namespace

// One simulated body: a Rigidbody with its colliders, or a lone (kinematic) collider.
struct Body {
  // Either `rigidbody` or `lone` is set. A body left with neither is dropped by ResolveShapes.
  Ref<Rigidbody> rigidbody;
  Ref<Collider> lone;
  Ref<GameObject> owner;
  std::vector<Ref<Collider>> colliders;  // child shape i of `shape`
  // Members are destroyed from the last to the first, so `body` goes before the motion state and
  // the shapes it points to. The compound does not own its children, hence childShapes.
  std::unique_ptr<btCompoundShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> childShapes;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> body;
  bool inWorld = false;
  bool kinematic = true;
  // The pose last exchanged with the transform. Sync takes any difference from it as a move made
  // by hand.
  glm::vec3 writtenPosition{0};
  glm::quat writtenRotation{1, 0, 0, 0};

  bool active() const {
    if (rigidbody) return rigidbody->isActiveAndEnabled();
    return lone && lone->isActiveAndEnabled();
  }
  bool wantsKinematic() const { return !rigidbody || rigidbody->isKinematic; }
};

// Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms: about 5 MB
// written when a world is made, 3 ms in the frame that builds the first avatar. A scene holds a few
// dozen bodies; past the pools Bullet allocates each further one on its own.
namespace {

btDefaultCollisionConstructionInfo SmallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 128;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
  return info;
}

}  // namespace

struct PhysicsWorld::Impl {
  // Each of these Bullet objects keeps pointers to earlier ones, so the world must come last.
  btDefaultCollisionConfiguration configuration{SmallPools()};
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  std::vector<std::unique_ptr<Body>> bodies;
  std::vector<Ref<Collider>> colliders;
  bool shapesDirty = false;
  bool masksDirty = false;
  // Bit b of masks[a] is set while layers a and b collide.
  uint32_t masks[32];
  glm::vec3 appliedGravity{0, -9.81f, 0};

  using Pair = std::pair<const btCollisionObject*, const btCollisionObject*>;
  // Pairs touching in this step and in the one before; the addresses serve only as identity.
  std::vector<Pair> touching, previous;
  struct Event {
    Ref<GameObject> receiver;
    Collision collision;
  };
  std::vector<Event> events;

  Impl() {
    std::fill(std::begin(masks), std::end(masks), 0xffffffffu);
    world.setGravity(Bt(appliedGravity));
    touching.reserve(256);
    previous.reserve(256);
    events.reserve(256);
  }
  // `bodies` is declared after `world` and so is destroyed first; the world must let go of them
  // before that.
  ~Impl() {
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->body.get());
  }

  Body* Find(const Rigidbody& rb) {
    for (auto& b : bodies)
      if (b->rigidbody.get() == &rb) return b.get();
    return nullptr;
  }

  void Remove(Body& b) {
    if (b.inWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;
  }

  // Must run before a body leaves the world, because Add later starts it from the Rigidbody's
  // values. Outside the world those values are the current ones, so nothing is copied then.
  void StoreVelocity(Body& b) {
    if (b.rigidbody && b.body && b.inWorld) {
      b.rigidbody->velocity_ = Glm(b.body->getLinearVelocity());
      b.rigidbody->angularVelocity_ = Glm(b.body->getAngularVelocity());
    }
  }

  // Makes the Bullet shape and body of `b` from its colliders (none: no body).
  void Rebuild(Body& b) {
    // The order matters: save the velocity, leave the world, then free the body before the motion
    // state and shapes it uses.
    StoreVelocity(b);
    Remove(b);
    b.body.reset();
    b.motion.reset();
    b.childShapes.clear();
    b.shape.reset();
    std::erase_if(b.colliders, [](const Ref<Collider>& c) { return !c; });
    // The body then stays without a Bullet object, and Sync passes over it.
    if (b.colliders.empty() || !b.owner || b.owner->pendingDestroy()) return;
    Transform& root = b.owner->transform();
    const glm::mat4 toRoot = root.worldToLocalMatrix();
    const glm::vec3 rootScale = root.lossyScale();
    b.shape = std::make_unique<btCompoundShape>(false, static_cast<int>(b.colliders.size()));
    float friction = 0, restitution = 0;
    for (const Ref<Collider>& ref : b.colliders) {
      Collider& c = *ref;
      Transform& t = c.transform();
      const glm::vec3 scale = t.lossyScale();
      std::unique_ptr<btCollisionShape> shape;
      if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        shape = std::make_unique<btSphereShape>(std::max(sphere->radius * MaxAbs(scale), 1e-4f));
      } else if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        // Bullet takes half extents, which must be positive: size (2, 1, 1) with scale (-1, 3, 1)
        // gives (1, 1.5, 0.5). The floor keeps a flat box from having no thickness.
        shape = std::make_unique<btBoxShape>(Bt(glm::max(glm::abs(box->size * scale) * 0.5f, glm::vec3(1e-4f))));
      } else {
        // An unknown kind of collider still gets a tiny shape, so that child i keeps matching
        // colliders[i], which SideOf relies on.
        shape = std::make_unique<btSphereShape>(1e-4f);
      }
      // The child's pose in the body's frame (the body's own scale is not part of its pose).
      const glm::vec3 worldCenter = t.TransformPoint(c.center);
      // Undoes the scale that toRoot divided out, as Bullet works in world units. With a root
      // scale of 2, a centre 4 units away becomes 2 and then 4 again.
      const glm::vec3 local = glm::vec3(toRoot * glm::vec4(worldCenter, 1)) * rootScale;
      const glm::quat rotation = glm::inverse(root.rotation()) * t.rotation();
      b.shape->addChildShape(btTransform(Bt(rotation), Bt(local)), shape.get());
      b.childShapes.push_back(std::move(shape));
      // Bullet holds one friction and one restitution per body, so the largest among the colliders
      // stands for all of them.
      friction = std::max(friction, c.material.friction);
      restitution = std::max(restitution, c.material.bounciness);
    }
    b.kinematic = b.wantsKinematic();
    // Bullet treats mass 0 as immovable, so a dynamic body gets at least a tiny mass.
    const float mass = b.kinematic ? 0.0f : std::max(b.rigidbody->mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) b.shape->calculateLocalInertia(mass, inertia);
    b.motion = std::make_unique<btDefaultMotionState>(PoseOf(root));
    btRigidBody::btRigidBodyConstructionInfo info(mass, b.motion.get(), b.shape.get(), inertia);
    info.m_friction = friction;
    info.m_restitution = restitution;
    if (b.rigidbody) {
      info.m_linearDamping = std::clamp(b.rigidbody->drag, 0.0f, 1.0f);
      info.m_angularDamping = std::clamp(b.rigidbody->angularDrag, 0.0f, 1.0f);
    }
    b.body = std::make_unique<btRigidBody>(info);
    // Contacts find their Body through this pointer. Bodies are held by unique_ptr, so their
    // addresses survive growth of the vector.
    b.body->setUserPointer(&b);
    // The body never falls asleep, so one moved or given a velocity from outside needs no waking.
    b.body->setActivationState(DISABLE_DEACTIVATION);
    if (b.kinematic) b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  }

  // The first collider decides the layer for the whole body; values outside 0 to 31 are clamped,
  // so 40 counts as 31.
  int LayerOf(const Body& b) const {
    const Collider* c = b.colliders.empty() ? nullptr : b.colliders.front().get();
    return c ? std::clamp(c->layer, 0, 31) : 0;
  }

  void Add(Body& b) {
    Transform& t = b.owner->transform();
    // The object may have moved while the body was out of the world, so every copy of the pose
    // that Bullet keeps is replaced.
    const btTransform pose = PoseOf(t);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.motion->setWorldTransform(pose);
    const int layer = LayerOf(b);
    // The group is the body's own layer bit (layer 3 gives 8) and the mask holds the layers it
    // meets. Bullet tests a pair only when both sides accept each other.
    world.addRigidBody(b.body.get(), static_cast<int>(1u << layer), static_cast<int>(masks[layer]));
    if (!b.kinematic) {
      Rigidbody& rb = *b.rigidbody;
      if (!rb.useGravity) {
        // addRigidBody has just given the body the world's gravity. The zero undoes that, and the
        // flag keeps later changes of the world's gravity away.
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(btVector3(0, 0, 0));
      }
      b.body->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
      b.body->setLinearVelocity(Bt(rb.velocity_));
      b.body->setAngularVelocity(Bt(rb.angularVelocity_));
      // Otherwise the next Sync would take this pose for a move made by hand.
      b.writtenPosition = t.position();
      b.writtenRotation = t.rotation();
    }
    b.inWorld = true;
  }

  // Groups the colliders by the body they belong to, after colliders or bodies came or went.
  void ResolveShapes() {
    shapesDirty = false;
    colliders.erase(std::remove_if(colliders.begin(), colliders.end(), [](const Ref<Collider>& c) { return !c; }),
                    colliders.end());
    std::unordered_map<Body*, std::vector<Ref<Collider>>> groups;
    std::vector<Ref<Collider>> lone;
    for (const Ref<Collider>& ref : colliders) {
      Collider& c = *ref;
      Body* owner = nullptr;
      // The nearest Rigidbody wins, starting at the collider's own object. One that has no Body
      // here is passed over and the climb goes on.
      for (Transform* t = &c.transform(); t && !owner; t = t->parent())
        if (auto* rb = t->gameObject().GetComponent<Rigidbody>()) owner = Find(*rb);
      c.attached_ = owner ? owner->rigidbody : Ref<Rigidbody>();
      if (owner)
        groups[owner].push_back(ref);
      else
        lone.push_back(ref);
    }
    // Lone bodies whose collider went or found a Rigidbody leave; new lone colliders get a body.
    for (auto& b : bodies) {
      if (b->rigidbody || !b->lone) continue;
      if (std::find(lone.begin(), lone.end(), b->lone) == lone.end()) b->lone = nullptr;
    }
    // Bodies must leave the Bullet world before the erase below frees them.
    for (auto& b : bodies)
      if (!b->rigidbody && !b->lone) Remove(*b);
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(),
                                [](const std::unique_ptr<Body>& b) { return !b->rigidbody && !b->lone; }),
                 bodies.end());
    for (const Ref<Collider>& c : lone) {
      const bool known = std::any_of(bodies.begin(), bodies.end(), [&](const auto& b) { return b->lone == c; });
      // A lone collider that already has a body keeps it, with its Bullet state.
      if (known) continue;
      auto b = std::make_unique<Body>();
      b->lone = c;
      b->owner = &c->gameObject();
      b->colliders = {c};
      Rebuild(*b);
      bodies.push_back(std::move(b));
    }
    for (auto& b : bodies) {
      if (!b->rigidbody) continue;
      auto it = groups.find(b.get());
      std::vector<Ref<Collider>> next = it == groups.end() ? std::vector<Ref<Collider>>{} : it->second;
      // Only a changed set of colliders costs a rebuild, so other bodies keep their Bullet state.
      if (next != b->colliders || !b->body) {
        b->colliders = std::move(next);
        Rebuild(*b);
      }
    }
  }

  // Before a step: bodies enter or leave with their objects, kinematic ones follow their transforms,
  // dynamic ones moved by hand are teleported.
  void Sync() {
    if (shapesDirty) ResolveShapes();
    if (masksDirty) {
      masksDirty = false;
      // Bullet takes the mask when a body is added, so all bodies leave here and the loop below
      // adds the active ones again with the new masks.
      for (auto& b : bodies) {
        StoreVelocity(*b);
        Remove(*b);
      }
    }
    for (auto& bp : bodies) {
      Body& b = *bp;
      if (!b.body || !b.owner) continue;
      // Mass and the kinematic flag are fixed when the body is made. Rebuild leaves it out of the
      // world, so it is added again further down.
      if (b.wantsKinematic() != b.kinematic) Rebuild(b);
      if (!b.body) continue;
      const bool active = b.active();
      if (!active) {
        if (b.inWorld) {
          // Saved so that the body carries on with this velocity when its object comes back.
          StoreVelocity(b);
          Remove(b);
        }
        continue;
      }
      if (!b.inWorld) {
        Add(b);
        continue;
      }
      Transform& t = b.owner->transform();
      if (b.kinematic) {
        // Bullet reads a kinematic body's pose from its motion state and derives from the change
        // the velocity with which it pushes others.
        b.motion->setWorldTransform(PoseOf(t));
      } else if (t.position() != b.writtenPosition || t.rotation() != b.writtenRotation) {
        // The body jumps to the new pose and keeps its velocity; nothing is swept on the way.
        const btTransform pose = PoseOf(t);
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
        b.writtenPosition = t.position();
        b.writtenRotation = t.rotation();
      }
    }
  }

  // After a step: dynamic bodies write their poses back.
  void WriteBack() {
    for (auto& bp : bodies) {
      Body& b = *bp;
      if (!b.inWorld || b.kinematic) continue;
      const btTransform& pose = b.body->getWorldTransform();
      Transform& t = b.owner->transform();
      t.setPosition(Glm(pose.getOrigin()));
      t.setRotation(Glm(pose.getRotation()));
      // Read back from the transform, not from Bullet: the value may be rounded on its way through
      // a parent, and Sync compares exactly.
      b.writtenPosition = t.position();
      b.writtenRotation = t.rotation();
    }
  }

  static Collision SideOf(const Body& other, int childIndex, const btManifoldPoint& p, const glm::vec3& normal,
                          const glm::vec3& relative) {
    Collision c;
    c.gameObject = other.owner;
    // Bullet may give -1 or an index that is no child number; the first collider then stands in.
    const int i = childIndex >= 0 && childIndex < static_cast<int>(other.colliders.size()) ? childIndex : 0;
    if (!other.colliders.empty()) c.collider = other.colliders[i];
    c.rigidbody = other.rigidbody;
    // The contact has one point on each surface; this is the middle between them.
    c.point = (Glm(p.getPositionWorldOnA()) + Glm(p.getPositionWorldOnB())) * 0.5f;
    c.normal = normal;
    c.relativeVelocity = relative;
    return c;
  }

  // Finds the pairs that began touching in the last step and queues an event for each side.
  void CollectContacts() {
    touching.clear();
    events.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
      btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
      const btManifoldPoint* contact = nullptr;
      for (int i = 0; i < manifold->getNumContacts() && !contact; ++i)
        if (manifold->getContactPoint(i).getDistance() <= kTouchDistance) contact = &manifold->getContactPoint(i);
      if (!contact) continue;
      const btCollisionObject* a = manifold->getBody0();
      const btCollisionObject* b = manifold->getBody1();
      // Ordered by address, so that the same two bodies give the same pair whichever comes first
      // in the manifold.
      const Pair pair = a < b ? Pair(a, b) : Pair(b, a);
      // Recorded before the test for a new contact, so that a lasting touch is still known in the
      // next step.
      touching.push_back(pair);
      if (std::find(previous.begin(), previous.end(), pair) != previous.end()) continue;
      const Body* bodyA = static_cast<const Body*>(a->getUserPointer());
      const Body* bodyB = static_cast<const Body*>(b->getUserPointer());
      if (!bodyA || !bodyB) continue;
      const auto* rigidA = btRigidBody::upcast(a);
      const auto* rigidB = btRigidBody::upcast(b);
      // Taken after the step, so these velocities already include Bullet's response to the
      // contact.
      const glm::vec3 va = rigidA ? Glm(rigidA->getLinearVelocity()) : glm::vec3(0);
      const glm::vec3 vb = rigidB ? Glm(rigidB->getLinearVelocity()) : glm::vec3(0);
      const glm::vec3 normalOnB = Glm(contact->m_normalWorldOnB);  // from B towards A
      // Each side is told about the other: index1 is B's child and index0 is A's. If A moves at -2
      // towards a resting B, A's listeners see -2 and B's see +2 with the normal reversed.
      events.push_back({bodyA->owner, SideOf(*bodyB, contact->m_index1, *contact, normalOnB, va - vb)});
      events.push_back({bodyB->owner, SideOf(*bodyA, contact->m_index0, *contact, -normalOnB, vb - va)});
    }
    // This step's pairs become the previous ones, and both vectors keep their memory.
    std::swap(touching, previous);
  }

  // Runs after all contacts are collected, because a listener may destroy objects or change bodies
  // while the manifolds would still be in use.
  void Deliver() {
    for (const Event& e : events) {
      GameObject* receiver = e.receiver.get();
      // A listener called earlier may have destroyed either side.
      if (!receiver || !e.collision.gameObject) continue;
      const auto& components = receiver->components();
      // Goes by index and reads the size again each time, since a listener may add components and
      // so move the array.
      for (size_t i = 0; i < components.size(); ++i) {
        auto* listener = dynamic_cast<CollisionListener*>(components[i].get());
        if (listener && listener->isActiveAndEnabled()) listener->OnCollisionEnter(e.collision);
        // The listener destroyed its own object, so `components` must not be read again.
        if (!e.receiver) break;
      }
    }
  }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  // This hook is global to Bullet and applies to every world. Friction stays with Bullet's
  // default, the product of the two.
  gCalculateCombinedRestitutionCallback = &CombineRestitution;
}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
  Ref<PhysicsWorld>& slot = WorldsOfScenes::Get().worlds[&scene];
  if (!slot) slot = &scene.CreateGameObject("PhysicsWorld").AddComponent<PhysicsWorld>();
  return *slot;
}

void PhysicsWorld::Awake() {
  Own(scene().onFixedUpdate().Subscribe([this](const Unit&) { Simulate(scene().time().deltaTime()); }));
}

void PhysicsWorld::Simulate(float dt) {
  if (!(fixedDeltaTime > 0) || !(dt > 0)) return;
  // Time too short for a step is carried over. With steps of 0.02, a frame of 0.05 runs two and
  // keeps 0.01; another such frame makes 0.06 and runs three, if maxSubSteps allows it.
  carry_ += dt;
  int steps = 0;
  // A little slack so that frames of exactly fixedDeltaTime step once each despite rounding.
  while (carry_ + 1e-6 >= fixedDeltaTime && steps < std::max(maxSubSteps, 1)) {
    carry_ -= fixedDeltaTime;
    ++steps;
    Step();
  }
  // At the limit the backlog is cut to one step, so a long frame slows the simulation instead of
  // burdening later frames. With 3 steps of 0.02, a frame of 0.5 leaves 0.44, cut to 0.02.
  if (steps == std::max(maxSubSteps, 1)) carry_ = std::min<double>(carry_, fixedDeltaTime);
  // The slack can let a step take slightly more than was there; the tiny debt is dropped.
  carry_ = std::max(carry_, 0.0);
}

void PhysicsWorld::Step() {
  Impl& w = *impl_;
  if (gravity != w.appliedGravity) {
    w.appliedGravity = gravity;
    w.world.setGravity(Bt(gravity));
  }
  w.Sync();
  // With zero sub-steps Bullet advances by exactly this time once and carries nothing over itself,
  // as Simulate already does that.
  w.world.stepSimulation(fixedDeltaTime, 0, fixedDeltaTime);
  ++steps_;
  w.WriteBack();
  w.CollectContacts();
  w.Deliver();
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  uint32_t* masks = impl_->masks;
  if (ignore) {
    // Both directions change together, so the question has one answer for either order. Ignoring 3
    // and 5 clears bit 5 of masks[3] and bit 3 of masks[5].
    masks[a] &= ~(1u << b);
    masks[b] &= ~(1u << a);
  } else {
    masks[a] |= 1u << b;
    masks[b] |= 1u << a;
  }
  // Bodies already in the world take up the new masks in the next Sync.
  impl_->masksDirty = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (impl_->masks[a] & (1u << b)) == 0;
}

size_t PhysicsWorld::simulatedBodyCount() const {
  return static_cast<size_t>(
      std::count_if(impl_->bodies.begin(), impl_->bodies.end(), [](const auto& b) { return b->inWorld; }));
}

void PhysicsWorld::Register(Rigidbody& rb) {
  // A second registration changes nothing. A new Body has no Bullet object until ResolveShapes
  // gives it colliders.
  if (impl_->Find(rb)) return;
  auto b = std::make_unique<Body>();
  b->rigidbody = &rb;
  b->owner = &rb.gameObject();
  rb.body_ = b.get();
  impl_->bodies.push_back(std::move(b));
  impl_->shapesDirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& rb) {
  auto& bodies = impl_->bodies;
  for (auto it = bodies.begin(); it != bodies.end(); ++it) {
    if ((*it)->rigidbody.get() != &rb) continue;
    impl_->Remove(**it);
    bodies.erase(it);
    break;
  }
  // The Body is gone, so the velocity methods must fall back on the Rigidbody's own values. Its
  // colliders find another owner or become lone ones in the next step.
  rb.body_ = nullptr;
  impl_->shapesDirty = true;
}

void PhysicsWorld::Register(Collider& c) {
  impl_->colliders.push_back(&c);
  impl_->shapesDirty = true;
}

void PhysicsWorld::Unregister(Collider& c) {
  auto& list = impl_->colliders;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<Collider>& r) { return r.get() == &c || !r; }),
             list.end());
  // Drop the collider from its body at once: the Bullet shape it made must not outlive it.
  for (auto& b : impl_->bodies) {
    auto it = std::find_if(b->colliders.begin(), b->colliders.end(),
                           [&](const Ref<Collider>& r) { return r.get() == &c || !r; });
    if (it == b->colliders.end()) continue;
    b->colliders.erase(it);
    if (b->lone.get() == &c || b->lone.destroyed()) b->lone = nullptr;
    // Makes the body again from the colliders that remain; with none left it has no Bullet body.
    impl_->Rebuild(*b);
  }
  impl_->shapesDirty = true;
}

// Reads Bullet while the body is in the world, since the Rigidbody's copy is refreshed only when
// the body leaves it.
glm::vec3 PhysicsWorld::VelocityOf(const Rigidbody& rb) const {
  const auto* b = static_cast<const Body*>(rb.body_);
  return b && b->inWorld ? Glm(b->body->getLinearVelocity()) : rb.velocity_;
}

void PhysicsWorld::SetVelocityOf(Rigidbody& rb, const glm::vec3& v) {
  // Stored even when there is no body in the world yet, because Add starts a dynamic body with
  // this value.
  rb.velocity_ = v;
  auto* b = static_cast<Body*>(rb.body_);
  if (b && b->inWorld) b->body->setLinearVelocity(Bt(v));
}

glm::vec3 PhysicsWorld::AngularVelocityOf(const Rigidbody& rb) const {
  const auto* b = static_cast<const Body*>(rb.body_);
  return b && b->inWorld ? Glm(b->body->getAngularVelocity()) : rb.angularVelocity_;
}

void PhysicsWorld::SetAngularVelocityOf(Rigidbody& rb, const glm::vec3& v) {
  rb.angularVelocity_ = v;
  auto* b = static_cast<Body*>(rb.body_);
  if (b && b->inWorld) b->body->setAngularVelocity(Bt(v));
}

}  // namespace engine
