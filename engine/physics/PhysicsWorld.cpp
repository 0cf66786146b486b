#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <set>

#include "engine/core/ComponentCast.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/PairOrder.h"
#include "engine/physics/PartOverlap.h"

namespace engine {
namespace {

constexpr float kContactSlop = 0.01f;  // contacts this close count as touching
constexpr float kMaxRayLength = 10000.0f;
constexpr float kMinExtent = 1e-3f;

btVector3 Bt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
glm::vec3 Gl(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion Bt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat Gl(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}
btTransform Bt(const glm::vec3& p, const glm::quat& q) {
    return btTransform(Bt(q), Bt(p));
}

template <class V>
bool Finite(const V& v) {
    for (int i = 0; i < V::length(); ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

bool Alive(const Object* o) {
    return o && !o->IsDestroying();
}

glm::vec3 AbsScale(const Transform* t) {
    return glm::abs(t->lossyScale());
}

// Shape dimensions of a collider in world units: type, then the parameters Bullet needs.
struct ShapeSpec {
    int type = 0;            // 0 box, 1 sphere, 2 capsule
    glm::vec3 dims{0.0f};    // box half extents; sphere (r); capsule (r, cylinder height, axis)
    glm::vec3 centre{0.0f};  // in the collider's own rotated frame, scaled
};

ShapeSpec SpecOf(const Collider* c) {
    ShapeSpec s;
    const glm::vec3 sc = AbsScale(c->transform());
    const glm::vec3 lossy = c->transform()->lossyScale();
    if (auto* b = dynamic_cast<const BoxCollider*>(c)) {
        s.type = 0;
        s.dims = glm::max(glm::abs(b->size) * 0.5f * sc, glm::vec3(kMinExtent));
        s.centre = b->center * lossy;
    } else if (auto* sp = dynamic_cast<const SphereCollider*>(c)) {
        s.type = 1;
        s.dims = glm::vec3(std::max(std::abs(sp->radius) * std::max({sc.x, sc.y, sc.z}), kMinExtent), 0, 0);
        s.centre = sp->center * lossy;
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(c)) {
        s.type = 2;
        const int axis = cap->direction >= 0 && cap->direction <= 2 ? cap->direction : 1;
        float rs = 0.0f;
        for (int i = 0; i < 3; ++i)
            if (i != axis) rs = std::max(rs, sc[i]);
        const float r = std::max(std::abs(cap->radius) * rs, kMinExtent);
        const float h = std::max(std::abs(cap->height) * sc[axis] - 2.0f * r, 0.0f);
        s.dims = glm::vec3(r, h, float(axis));
        s.centre = cap->center * lossy;
    }
    return s;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeSpec& s) {
    switch (s.type) {
        case 0:
            return std::make_unique<btBoxShape>(Bt(s.dims));
        case 1:
            return std::make_unique<btSphereShape>(s.dims.x);
        default:
            if (s.dims.z == 0.0f) return std::make_unique<btCapsuleShapeX>(s.dims.x, s.dims.y);
            if (s.dims.z == 2.0f) return std::make_unique<btCapsuleShapeZ>(s.dims.x, s.dims.y);
            return std::make_unique<btCapsuleShape>(s.dims.x, s.dims.y);
    }
}

// One object of the Bullet world: a body's compound of colliders, or a lone static or trigger collider.
struct Obj {
    Rigidbody* body = nullptr;
    std::vector<Collider*> parts;
    bool trigger = false;
    bool kinematic = false;
    std::vector<float> signature;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btCollisionObject> co;
    btRigidBody* rb = nullptr;  // co as a rigid body, when body != null
    glm::vec3 lastPos{0.0f};
    glm::quat lastRot{1, 0, 0, 0};
    // Refreshed by every sync, so that contact tests need not walk the hierarchy: the body the parts move
    // with (a trigger's too, though it is an object of its own) and the layers of the parts.
    Rigidbody* attached = nullptr;
    std::uint32_t layerBits = 0;
    int triggerOrder = -1;  // place among the triggers of a step's contact tests
    bool dynamic() const { return body && !kinematic; }
};

// One object in the sweep for trigger pairs: the box the broad phase holds for it (a little larger than
// the object) and, for a trigger, the object's own box, which is what a trigger's search asks with.
struct SweepBox {
    btVector3 min, max;          // the larger of the two: the sweep's box
    btVector3 ownMin, ownMax;    // a trigger's own box
    btVector3 heldMin, heldMax;  // the broad phase's
    const Obj* obj;
    bool findable;  // the broad phase lets searches find it (a body without colliders is left out)
    int layer;      // of its first part
};

Obj* ObjOf(const btCollisionObject* co) {
    return static_cast<Obj*>(co->getUserPointer());
}

Collider* PartOf(const btCollisionObject* co, int index) {
    Obj* o = ObjOf(co);
    if (!o || o->parts.empty()) return nullptr;
    if (index < 0 || index >= static_cast<int>(o->parts.size())) index = 0;
    return o->parts[static_cast<std::size_t>(index)];
}

float CombinedFriction(const Collider* a, const Collider* b) {
    static const PhysicMaterial kDefault;
    const PhysicMaterial& ma = a && a->material() ? *a->material() : kDefault;
    const PhysicMaterial& mb = b && b->material() ? *b->material() : kDefault;
    return PhysicMaterial::Combine(ma.dynamicFriction, mb.dynamicFriction, ma.frictionCombine,
                                   mb.frictionCombine);
}
float CombinedBounce(const Collider* a, const Collider* b) {
    static const PhysicMaterial kDefault;
    const PhysicMaterial& ma = a && a->material() ? *a->material() : kDefault;
    const PhysicMaterial& mb = b && b->material() ? *b->material() : kDefault;
    return PhysicMaterial::Combine(ma.bounciness, mb.bounciness, ma.bounceCombine, mb.bounceCombine);
}

bool MaterialCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
    const Collider* a = PartOf(w0->getCollisionObject(), index0);
    const Collider* b = PartOf(w1->getCollisionObject(), index1);
    cp.m_combinedFriction = CombinedFriction(a, b);
    cp.m_combinedRestitution = CombinedBounce(a, b);
    return true;
}

// Lone static and trigger colliders follow their transform.
void FollowTransform(Obj& o) {
    const Transform* t = o.parts[0]->transform();
    const glm::vec3 p = t->position();
    const glm::quat q = t->rotation();
    if (p != o.lastPos || q != o.lastRot) {
        o.co->setWorldTransform(Bt(p, q));
        o.lastPos = p;
        o.lastRot = q;
    }
}

// Pose of a collider's centre in the frame of the body's transform, from local values only, so that it stays
// exactly the same while the body moves.
void RelativePose(const Collider* c, const Transform* root, glm::vec3& pos, glm::quat& rot) {
    glm::mat4 m(1.0f);
    glm::quat q(1, 0, 0, 0);
    std::vector<const Transform*> chain;
    for (const Transform* t = c->transform(); t && t != root; t = t->parent()) chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Transform* t = *it;
        m = m * glm::translate(glm::mat4(1.0f), t->localPosition()) * glm::mat4_cast(t->localRotation()) *
            glm::scale(glm::mat4(1.0f), t->localScale());
        q = q * t->localRotation();
    }
    m = glm::scale(glm::mat4(1.0f), root->lossyScale()) * m;
    glm::vec3 centre(0.0f);
    if (auto* b = dynamic_cast<const BoxCollider*>(c)) centre = b->center;
    if (auto* s = dynamic_cast<const SphereCollider*>(c)) centre = s->center;
    if (auto* k = dynamic_cast<const CapsuleCollider*>(c)) centre = k->center;
    pos = glm::vec3(m * glm::vec4(centre, 1.0f));
    rot = q;
}

using PairKey = std::pair<std::uint64_t, std::uint64_t>;

// A touching pair of parts as a trigger's test finds it, before the step's list is put in order.
struct FoundPair {
    PairKey key;
    Collider* a;
    Collider* b;
};

struct ContactPair {
    Ref<Collider> a, b;                  // a has the lower serial
    std::vector<ContactPoint> contacts;  // seen from a
};

void AddBehaviours(const GameObject* go, std::vector<Ref<MonoBehaviour>>& targets) {
    for (const auto& c : go->components())
        if (MonoBehaviour* m = ComponentCast<MonoBehaviour>(c.get()); m && !m->IsDestroying())
            targets.emplace_back(m);
}

}  // namespace

// The behaviours told about a collider's contacts: its object's, then its body's object's. A busy room
// tells the same colliders of hundreds of stays a step, so each list is kept and made again only once a
// component, a parent or an enabled state anywhere has changed since it was made. The collider notes
// where its list sits, so that no event looks it up by key.
class ContactTargets {
public:
    ContactTargets() : delivery_(++deliveries_) {}
    // At the start of a step's delivery. Most steps of a busy room change nothing that the lists depend
    // on, and their lists stand; after a change they would all be made again anyway, so the table starts
    // afresh, and it never keeps the entries of colliders gone since.
    void Begin() {
        if (epoch_ == HierarchyEpoch()) return;
        entries_.clear();
        delivery_ = ++deliveries_;
        epoch_ = HierarchyEpoch();
    }
    struct Listeners {
        std::vector<Ref<MonoBehaviour>> all;
        // Where in `all` the behaviours stand that had a stay of their own when listed: a crowd's stays
        // pass the others by without a look (one found to have none later is passed by when told).
        std::vector<std::uint32_t> stays;
    };
    const Listeners& Of(Collider* c) {
        if (c->targetsDelivery_ != delivery_ || c->targetsSlot_ >= entries_.size()) {
            c->targetsDelivery_ = delivery_;
            c->targetsSlot_ = static_cast<std::uint32_t>(entries_.size());
            entries_.emplace_back();
        }
        Entry& e = entries_[c->targetsSlot_];
        if (!e.made || e.epoch != HierarchyEpoch()) {
            e.listeners.all.clear();
            e.listeners.stays.clear();
            GameObject* own = c->gameObject();
            Rigidbody* rb = c->attachedRigidbody();
            GameObject* bodyGo = rb ? rb->gameObject() : nullptr;
            AddBehaviours(own, e.listeners.all);
            if (bodyGo && bodyGo != own) AddBehaviours(bodyGo, e.listeners.all);
            for (std::uint32_t i = 0; i < e.listeners.all.size(); ++i)
                if (!e.listeners.all[i]->quietTriggerStay()) e.listeners.stays.push_back(i);
            e.epoch = HierarchyEpoch();
            e.made = true;
        }
        return e.listeners;
    }

private:
    struct Entry {
        Listeners listeners;
        std::uint64_t epoch = 0;
        bool made = false;
    };
    // Stable places: a callback's event may add an entry while an earlier one's list is being walked.
    std::deque<Entry> entries_;
    std::uint64_t delivery_;
    std::uint64_t epoch_ = ~std::uint64_t{0};  // when the table started; never a real count at first
    // Only grows, across worlds and resets, so that a collider's note from an earlier table never
    // matches a later one.
    static inline std::uint64_t deliveries_ = 0;
};

namespace {

// A pair list of one kind, ordered by the pair's serials.
struct KeyedPair {
    PairKey key;
    ContactPair pair;
};
using PairList = std::vector<KeyedPair>;

enum class Phase { Enter, Stay, Exit };
struct ContactEvent {
    bool trigger;
    Phase phase;
    const ContactPair* pair;  // in the step's lists, which outlive the delivery
};

// This step's events of one kind from the pairs of the last step and of this one: exits first, then the
// pairs of now, each group in serial order.
void DiffPairs(bool trigger, const PairList& prev, const PairList& now, std::vector<ContactEvent>& events) {
    // Both lists are in key order, each key once: one walk along each.
    std::size_t j = 0;
    for (const KeyedPair& p : prev) {
        while (j < now.size() && now[j].key < p.key) ++j;
        if ((j == now.size() || now[j].key != p.key) && p.pair.a && p.pair.b)
            events.push_back({trigger, Phase::Exit, &p.pair});
    }
    j = 0;
    for (const KeyedPair& p : now) {
        while (j < prev.size() && prev[j].key < p.key) ++j;
        const bool was = j < prev.size() && prev[j].key == p.key;
        events.push_back({trigger, was ? Phase::Stay : Phase::Enter, &p.pair});
    }
}

// Callbacks may destroy either side at any moment: every use goes through the checked references.
Collider* Live(const Ref<Collider>& r) {
    Collider* c = r.get();
    return Alive(c) ? c : nullptr;
}

void SendTrigger(Phase phase, const Ref<Collider>& self, const Ref<Collider>& other, ContactTargets& targets) {
    Collider* s = Live(self);
    if (!s || !Live(other)) return;
    // The list as it stands now: it is made again only at the next event's look, never under this loop.
    const ContactTargets::Listeners& listeners = targets.Of(s);
    // False once the other side is gone.
    auto tell = [&](const Ref<MonoBehaviour>& target) {
        MonoBehaviour* m = target.get();
        if (!m || m->IsDestroying()) return true;
        // A behaviour without a stay of its own does nothing with one.
        if (phase == Phase::Stay && m->quietTriggerStay()) return true;
        Collider* o = Live(other);
        if (!o) return false;
        auto call = [&] {
            if (phase == Phase::Enter)
                m->OnTriggerEnter(o);
            else if (phase == Phase::Stay)
                m->OnTriggerStay(o);
            else
                m->OnTriggerExit(o);
        };
        // By reference: a function object of this size would be copied to the heap per call.
        Engine::SafeCall("OnTrigger", std::ref(call));
        return true;
    };
    if (phase == Phase::Stay) {
        for (std::uint32_t i : listeners.stays)
            if (!tell(listeners.all[i])) return;
    } else {
        for (const Ref<MonoBehaviour>& target : listeners.all)
            if (!tell(target)) return;
    }
}

void SendCollision(Phase phase, const ContactPair& pair, bool flip, ContactTargets& targets) {
    const Ref<Collider>& self = flip ? pair.b : pair.a;
    const Ref<Collider>& other = flip ? pair.a : pair.b;
    Collider* s = Live(self);
    Collider* o = Live(other);
    if (!s || !o) return;
    // Floors and walls hear nothing: no contact list is made for them.
    const std::vector<Ref<MonoBehaviour>>& list = targets.Of(s).all;
    if (list.empty()) return;
    Collision col;
    col.collider = o;
    col.rigidbody = o->attachedRigidbody();
    col.gameObject = o->gameObject();
    for (ContactPoint cp : pair.contacts) {
        if (flip) cp.normal = -cp.normal, std::swap(cp.thisCollider, cp.otherCollider);
        col.contacts.push_back(cp);
    }
    for (const Ref<MonoBehaviour>& target : list) {
        MonoBehaviour* m = target.get();
        if (!m || m->IsDestroying()) continue;
        if (!Live(other) || !Live(self)) return;
        auto call = [&] {
            if (phase == Phase::Enter)
                m->OnCollisionEnter(col);
            else if (phase == Phase::Stay)
                m->OnCollisionStay(col);
            else
                m->OnCollisionExit(col);
        };
        Engine::SafeCall("OnCollision", std::ref(call));
    }
}

void Deliver(const std::vector<ContactEvent>& events, ContactTargets& targets) {
    targets.Begin();
    for (const ContactEvent& e : events) {
        const ContactPair& pair = *e.pair;
        if (!Live(pair.a) || !Live(pair.b)) continue;
        if (e.trigger) {
            SendTrigger(e.phase, pair.a, pair.b, targets);
            SendTrigger(e.phase, pair.b, pair.a, targets);
        } else {
            SendCollision(e.phase, pair, false, targets);
            SendCollision(e.phase, pair, true, targets);
        }
    }
}

}  // namespace

struct PhysicsWorld::Impl {
    // One wanted Bullet object: a body with its solid colliders, or a lone collider.
    struct Group {
        Rigidbody* body = nullptr;
        Rigidbody* attached = nullptr;
        std::vector<Collider*> parts;
        bool trigger = false;
    };
    using ObjKey = std::pair<int, std::uint64_t>;
    using Wanted = std::map<ObjKey, Group>;
    using PartShape = std::pair<ShapeSpec, btTransform>;

    struct Filter : btOverlapFilterCallback {
        PhysicsWorld* world = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            auto* c0 = static_cast<btCollisionObject*>(p0->m_clientObject);
            auto* c1 = static_cast<btCollisionObject*>(p1->m_clientObject);
            Obj* o0 = ObjOf(c0);
            Obj* o1 = ObjOf(c1);
            if (!o0 || !o1) return false;                  // query objects are tested by hand
            if (o0->trigger || o1->trigger) return false;  // triggers test their own contacts
            if (!o0->dynamic() && !o1->dynamic()) return false;
            if (o0->body && o0->body == o1->body) return false;
            const int l0 = o0->parts.empty() ? 0 : o0->parts[0]->gameObject()->layer & 31;
            const int l1 = o1->parts.empty() ? 0 : o1->parts[0]->gameObject()->layer & 31;
            return !(world->ignoreMatrix[l0] & (1u << l1));
        }
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;

    std::map<std::uint64_t, Collider*> colliders;  // by serial
    std::map<std::uint64_t, Rigidbody*> bodies;
    std::uint64_t nextSerial = 0;
    bool used = false;  // has held an object since it was made
    // Key: (0, body serial) for bodies, (1, collider serial) for lone colliders; ordered for determinism.
    std::map<ObjKey, std::unique_ptr<Obj>> objs;
    PairList triggerPairs, collisionPairs;
    ContactTargets targets;  // the listeners of the colliders in contact, kept from step to step
    // Colliders gone while a step delivers its events: their pairs leave the new lists after it.
    std::vector<std::uint64_t> goneWhileStepping;
    bool pairsResetWhileStepping = false;

    // Sync's passes: group colliders by the body they move with, drop objects no longer wanted, then
    // build or update each wanted object.
    Wanted GroupColliders() const;
    void DropUnwanted(const Wanted& want);
    void SyncObj(const ObjKey& key, const Group& g, const glm::vec3& gravity);
    // Into `sig` and `specs`, emptied first.
    static void Signature(const Group& g, const Transform* root, bool kinematic, std::vector<float>& sig,
                          std::vector<PartShape>& specs);
    // Sync's scratch lists: every object of every step would otherwise allocate its own.
    std::vector<float> sigScratch;
    std::vector<PartShape> specScratch;
    // TriggerContacts' scratch lists.
    std::vector<SweepBox> sweep;
    std::vector<std::pair<float, std::uint32_t>> sweepOrder;  // by the boxes' least x
    std::vector<const SweepBox*> activeTriggers, activeOthers;
    std::vector<std::pair<const Obj*, const Obj*>> candidates;
    std::vector<FoundPair> found, foundScratch;
    void Build(Obj& o, const std::vector<PartShape>& specs, const btTransform& start);
    static void PushBodyState(Obj& o, const Transform& root, const glm::vec3& gravity);

    // Step's passes around Bullet's own step, then the contacts of each kind.
    void ApplyForcesAndDrag(float dt);
    void WriteBackBodies(float dt);
    // `last` is the last step's list: a pair that stays takes its references over.
    PairList TriggerContacts(const std::uint32_t* ignoreMatrix, PairList& last);
    PairList CollisionContacts();

    Impl() {
        world.setGravity(btVector3(0, 0, 0));
        world.getPairCache()->setOverlapFilterCallback(&filter);
        gContactAddedCallback = &MaterialCallback;
    }
    ~Impl() {
        for (auto& [k, o] : objs) RemoveObj(*o);
    }

    void RemoveObj(Obj& o) {
        if (!o.co) return;
        if (o.rb)
            world.removeRigidBody(o.rb);
        else
            world.removeCollisionObject(o.co.get());
        // Bullet may still hold the pair cache entries of this proxy; removal cleaned them.
        o.co.reset();
        o.rb = nullptr;
    }
};

PhysicsWorld& PhysicsWorld::Get() {
    // Never destroyed: colliders of objects torn down at exit still unregister from it.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    impl_->filter.world = this;
}
PhysicsWorld::~PhysicsWorld() = default;

namespace {
void EnsureHook() {
    // Re-adding under the same key keeps one hook; the engine drops hooks on Reset, so add on every use.
    Engine::Instance().AddHook(FramePhase::PhysicsStep, "engine.physics",
                               [] { Physics::Simulate(Time::fixedDeltaTime()); });
}
}  // namespace

namespace {
void DropPairsOf(PairList& triggers, PairList& collisions, std::uint64_t serial) {
    for (PairList* pairs : {&triggers, &collisions})
        std::erase_if(
            *pairs, [serial](const KeyedPair& p) { return p.key.first == serial || p.key.second == serial; });
}
}  // namespace

void PhysicsWorld::Register(Collider* c) {
    if (c->registered_) return;
    FreshWorldIfEmpty();
    if (c->serial_ == 0) c->serial_ = ++impl_->nextSerial;
    impl_->colliders[c->serial_] = c;
    c->registered_ = true;
    EnsureHook();
}

void PhysicsWorld::Unregister(Collider* c) {
    if (!c->registered_) return;
    impl_->colliders.erase(c->serial_);
    c->registered_ = false;
    // Objects holding this collider are rebuilt or dropped at the next sync; until then no query may see it.
    for (auto& [k, o] : impl_->objs) {
        auto it = std::find(o->parts.begin(), o->parts.end(), c);
        if (it != o->parts.end()) {
            impl_->RemoveObj(*o);
            o->parts.clear();
            o->signature.clear();
        }
    }
    DropPairsOf(impl_->triggerPairs, impl_->collisionPairs, c->serial_);
    // A step's delivery holds this step's pairs apart from the lists: they lose it once it is over.
    if (stepping_) impl_->goneWhileStepping.push_back(c->serial_);
}

void PhysicsWorld::Register(Rigidbody* b) {
    if (b->registered_) return;
    FreshWorldIfEmpty();
    if (b->serial_ == 0) b->serial_ = ++impl_->nextSerial;
    impl_->bodies[b->serial_] = b;
    b->registered_ = true;
    EnsureHook();
}

void PhysicsWorld::Unregister(Rigidbody* b) {
    if (!b->registered_) return;
    impl_->bodies.erase(b->serial_);
    b->registered_ = false;
    auto it = impl_->objs.find({0, b->serial_});
    if (it != impl_->objs.end()) {
        impl_->RemoveObj(*it->second);
        impl_->objs.erase(it);
    }
}

void PhysicsWorld::Reset() {
    for (auto& [k, o] : impl_->objs) impl_->RemoveObj(*o);
    impl_->objs.clear();
    impl_->triggerPairs.clear();
    impl_->collisionPairs.clear();
    if (stepping_) impl_->pairsResetWhileStepping = true;
    for (auto& [s, c] : impl_->colliders) c->registered_ = false;
    for (auto& [s, b] : impl_->bodies) b->registered_ = false;
    impl_->colliders.clear();
    impl_->bodies.clear();
    gravity = {0.0f, -9.81f, 0.0f};
    queriesHitTriggers = true;
    std::memset(ignoreMatrix, 0, sizeof ignoreMatrix);
    impl_->used = true;
    FreshWorldIfEmpty();
}

void PhysicsWorld::FreshWorldIfEmpty() {
    if (stepping_ || !impl_->colliders.empty() || !impl_->bodies.empty() || !impl_->used) return;
    const std::uint64_t serial = impl_->nextSerial;
    impl_ = std::make_unique<Impl>();
    impl_->filter.world = this;
    impl_->nextSerial = serial;
}

void PhysicsWorld::Sync() {
    FreshWorldIfEmpty();
    Impl& im = *impl_;
    im.used = im.used || !im.colliders.empty() || !im.bodies.empty();
    if (matrixDirty_) {
        // Pairs already made ignore a changed matrix; rebuilding every object refilters them.
        for (auto& [k, o] : im.objs) im.RemoveObj(*o), o->signature.clear();
        matrixDirty_ = false;
    }
    const Impl::Wanted want = im.GroupColliders();
    im.DropUnwanted(want);
    for (auto& [key, g] : want) im.SyncObj(key, g, gravity);
    im.world.updateAabbs();
    im.world.computeOverlappingPairs();
}

PhysicsWorld::Impl::Wanted PhysicsWorld::Impl::GroupColliders() const {
    Wanted want;
    // Registered bodies are the active and enabled ones, so the body a collider moves with is found by
    // its object and ancestors alone, without looking through their components.
    std::unordered_map<const GameObject*, Rigidbody*> bodyOnObject;
    for (auto& [s, b] : bodies) {
        if (!Alive(b)) continue;
        want[{0, s}].body = b;
        auto [it, fresh] = bodyOnObject.emplace(b->gameObject(), b);
        if (!fresh) it->second = nullptr;  // two bodies on one object: the component order decides
    }
    auto attachedOf = [&](Collider* c) -> Rigidbody* {
        for (const GameObject* go = c->gameObject(); go; go = go->parentObject())
            if (auto it = bodyOnObject.find(go); it != bodyOnObject.end())
                return it->second ? it->second : c->attachedRigidbody();
        return nullptr;
    };
    for (auto& [s, c] : colliders) {
        if (!Alive(c)) continue;
        Rigidbody* attached = attachedOf(c);
        Rigidbody* rb = c->isTrigger() ? nullptr : attached;
        if (rb && rb->registered_ && want.count({0, rb->serial_})) {
            want[{0, rb->serial_}].parts.push_back(c);
        } else {
            Group& g = want[{1, s}];
            g.parts.push_back(c);
            g.trigger = c->isTrigger();
            g.attached = attached;
        }
    }
    return want;
}

void PhysicsWorld::Impl::DropUnwanted(const Wanted& want) {
    for (auto it = objs.begin(); it != objs.end();) {
        if (!want.count(it->first)) {
            RemoveObj(*it->second);
            it = objs.erase(it);
        } else {
            ++it;
        }
    }
}

void PhysicsWorld::Impl::SyncObj(const ObjKey& key, const Group& g, const glm::vec3& gravity) {
    auto& slot = objs[key];
    if (!slot) slot = std::make_unique<Obj>();
    Obj& o = *slot;
    o.attached = g.body ? g.body : g.attached;
    o.layerBits = 0;
    for (const Collider* c : g.parts) o.layerBits |= 1u << (c->gameObject()->layer & 31);
    Transform* root = g.body ? g.body->transform() : g.parts[0]->transform();
    glm::vec3 rootPos = root->position();
    glm::quat rootRot = root->rotation();
    const bool kinematic = g.body && g.body->isKinematic;
    if (kinematic && g.body->movePosition_) rootPos = *g.body->movePosition_;
    if (kinematic && g.body->moveRotation_) rootRot = *g.body->moveRotation_;
    if (!Finite(rootPos) || !Finite(glm::vec4(rootRot.x, rootRot.y, rootRot.z, rootRot.w))) {
        // A broken pose would poison Bullet's trees; the object sits out until its pose is sane again.
        RemoveObj(o);
        o.signature.clear();
        return;
    }
    Signature(g, root, kinematic, sigScratch, specScratch);
    if (!o.co || sigScratch != o.signature || g.parts != o.parts) {
        RemoveObj(o);
        o.body = g.body;
        o.parts = g.parts;
        o.trigger = g.trigger;
        o.kinematic = kinematic;
        o.signature = sigScratch;
        Build(o, specScratch, Bt(rootPos, rootRot));
        o.lastPos = root->position();
        o.lastRot = root->rotation();
    }
    if (o.dynamic())
        PushBodyState(o, *root, gravity);
    else if (o.kinematic)
        // Only the motion state: Bullet derives the body's sweep velocity from the old pose to this one.
        o.motion->setWorldTransform(Bt(rootPos, rootRot));
    else
        FollowTransform(o);
}

void PhysicsWorld::Impl::Signature(const Group& g, const Transform* root, bool kinematic, std::vector<float>& sig,
                                   std::vector<PartShape>& specs) {
    // Everything that needs a new Bullet object when it changes.
    sig.clear();
    specs.clear();
    sig.push_back(g.trigger ? 1.0f : 0.0f);
    sig.push_back(kinematic ? 1.0f : 0.0f);
    sig.push_back(g.body ? g.body->mass : 0.0f);
    for (Collider* c : g.parts) {
        ShapeSpec s = SpecOf(c);
        glm::vec3 lp = s.centre;
        glm::quat lr(1, 0, 0, 0);
        if (g.body && c->transform() != root) RelativePose(c, root, lp, lr);
        sig.insert(sig.end(), {float(s.type), s.dims.x, s.dims.y, s.dims.z, float(c->gameObject()->layer),
                               lp.x, lp.y, lp.z, lr.x, lr.y, lr.z, lr.w});
        specs.emplace_back(s, Bt(lp, lr));
    }
}

void PhysicsWorld::Impl::Build(Obj& o, const std::vector<PartShape>& specs, const btTransform& start) {
    o.shapes.clear();
    o.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(specs.size()));
    for (auto& [s, tr] : specs) {
        o.shapes.push_back(MakeShape(s));
        o.compound->addChildShape(tr, o.shapes.back().get());
    }
    btCollisionShape* shape = o.compound.get();
    // A lone collider at the object's origin needs no compound (cheaper contacts).
    if (specs.size() == 1 && specs[0].second.getOrigin().isZero() &&
        specs[0].second.getRotation() == btQuaternion::getIdentity())
        shape = o.shapes[0].get();
    if (specs.empty()) {
        // A body without colliders still falls; it touches nothing.
        o.shapes.push_back(std::make_unique<btSphereShape>(0.01f));
        shape = o.shapes.back().get();
    }
    if (o.body) {
        const float mass = o.kinematic ? 0.0f : std::max(o.body->mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (!o.kinematic) shape->calculateLocalInertia(mass, inertia);
        o.motion = std::make_unique<btDefaultMotionState>(start);
        btRigidBody::btRigidBodyConstructionInfo info(mass, o.motion.get(), shape, inertia);
        auto body = std::make_unique<btRigidBody>(info);
        o.rb = body.get();
        o.co = std::move(body);
        o.rb->setFlags(o.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        if (o.kinematic)
            o.co->setCollisionFlags(o.co->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        o.co->setActivationState(DISABLE_DEACTIVATION);
        if (!o.kinematic && !specs.empty()) {
            btVector3 mn, mx;
            shape->getAabb(btTransform::getIdentity(), mn, mx);
            const btVector3 ext = mx - mn;
            const float smallest = std::max(std::min({ext.x(), ext.y(), ext.z()}), 0.01f);
            o.rb->setCcdMotionThreshold(smallest * 0.5f);
            o.rb->setCcdSweptSphereRadius(smallest * 0.2f);
        }
    } else {
        o.motion.reset();
        o.co = std::make_unique<btCollisionObject>();
        o.co->setCollisionShape(shape);
        o.co->setWorldTransform(start);
        if (o.trigger)
            o.co->setCollisionFlags(o.co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        else
            o.co->setCollisionFlags(o.co->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    }
    o.co->setCollisionFlags(o.co->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    o.co->setUserPointer(&o);
    o.co->setFriction(0.6f);
    const int group = btBroadphaseProxy::DefaultFilter;
    const int mask = specs.empty() && o.body ? 0 : btBroadphaseProxy::AllFilter;
    if (o.rb)
        world.addRigidBody(o.rb, group, mask);
    else
        world.addCollisionObject(o.co.get(), group, mask);
}

void PhysicsWorld::Impl::PushBodyState(Obj& o, const Transform& root, const glm::vec3& gravity) {
    Rigidbody* b = o.body;
    // Moved by game code since the last step: teleport.
    if (root.position() != o.lastPos || root.rotation() != o.lastRot) {
        const btTransform tr = Bt(root.position(), root.rotation());
        o.rb->setWorldTransform(tr);
        o.rb->setInterpolationWorldTransform(tr);
        o.motion->setWorldTransform(tr);
        o.lastPos = root.position();
        o.lastRot = root.rotation();
    }
    const std::uint32_t k = b->constraints;
    const btVector3 lin(k & FreezePositionX ? 0.f : 1.f, k & FreezePositionY ? 0.f : 1.f,
                        k & FreezePositionZ ? 0.f : 1.f);
    const btVector3 ang(k & FreezeRotationX ? 0.f : 1.f, k & FreezeRotationY ? 0.f : 1.f,
                        k & FreezeRotationZ ? 0.f : 1.f);
    o.rb->setLinearFactor(lin);
    o.rb->setAngularFactor(ang);
    if (!Finite(b->velocity_)) b->velocity_ = glm::vec3(0.0f);
    if (!Finite(b->angularVelocity_)) b->angularVelocity_ = glm::vec3(0.0f);
    o.rb->setLinearVelocity(Bt(b->velocity_) * lin);
    o.rb->setAngularVelocity(Bt(b->angularVelocity_) * ang);
    const glm::vec3 g3 = b->useGravity ? b->customGravity.value_or(gravity) : glm::vec3(0.0f);
    o.rb->setGravity(Bt(g3));
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0.0f)) return;
    Sync();
    Impl& im = *impl_;
    // Callbacks below may destroy objects or run queries; the world must stay the same until the end.
    stepping_ = true;
    struct Unset {
        bool& flag;
        ~Unset() { flag = false; }
    } unset{stepping_};
    im.goneWhileStepping.clear();
    im.pairsResetWhileStepping = false;
    im.ApplyForcesAndDrag(dt);
    // Zero sub-steps: exactly one step of dt, the same however the frame was timed.
    im.world.stepSimulation(dt, 0, dt);
    im.WriteBackBodies(dt);
    // Volumes that ride on moved bodies follow them before testing contacts.
    for (auto& [k, o] : im.objs)
        if (o->co && !o->body) FollowTransform(*o);
    im.world.updateAabbs();

    PairList lastTriggers = std::move(im.triggerPairs);
    const PairList lastCollisions = std::move(im.collisionPairs);
    im.triggerPairs.clear();
    im.collisionPairs.clear();
    PairList triggers = im.TriggerContacts(ignoreMatrix, lastTriggers);
    PairList collisions = im.CollisionContacts();
    // Triggers, then collisions; each pair in serial order, exits before the others of the step.
    std::vector<ContactEvent> events;
    events.reserve(lastTriggers.size() + triggers.size() + lastCollisions.size() + collisions.size());
    DiffPairs(true, lastTriggers, triggers, events);
    DiffPairs(false, lastCollisions, collisions, events);
    Deliver(events, im.targets);
    // The pairs of now are the next step's last ones, less those of colliders gone in the callbacks.
    if (im.pairsResetWhileStepping) return;
    im.triggerPairs = std::move(triggers);
    im.collisionPairs = std::move(collisions);
    for (std::uint64_t serial : im.goneWhileStepping) DropPairsOf(im.triggerPairs, im.collisionPairs, serial);
}

void PhysicsWorld::Impl::ApplyForcesAndDrag(float dt) {
    for (auto& [k, o] : objs) {
        if (!o->co || !o->dynamic()) continue;
        Rigidbody* b = o->body;
        if (Finite(b->force_)) o->rb->applyCentralForce(Bt(b->force_));
        // Drag as a per-step factor, 1 / (1 + drag * dt).
        o->rb->setDamping(0, 0);
        o->rb->setLinearVelocity(o->rb->getLinearVelocity() / (1.0f + std::max(b->drag, 0.0f) * dt));
        o->rb->setAngularVelocity(o->rb->getAngularVelocity() / (1.0f + std::max(b->angularDrag, 0.0f) * dt));
    }
}

void PhysicsWorld::Impl::WriteBackBodies(float dt) {
    for (auto& [k, o] : objs) {
        if (!o->co || !o->body) continue;
        Rigidbody* b = o->body;
        b->force_ = glm::vec3(0.0f);
        Transform* t = b->transform();
        if (o->dynamic()) {
            const btTransform& tr = o->rb->getWorldTransform();
            t->SetPositionAndRotation(Gl(tr.getOrigin()), glm::normalize(Gl(tr.getRotation())));
            b->velocity_ = Gl(o->rb->getLinearVelocity());
            b->angularVelocity_ = Gl(o->rb->getAngularVelocity());
        } else {
            // Kinematic bodies swept from their previous pose to the new one within this step.
            const glm::vec3 prev = o->lastPos;
            glm::vec3 pos = t->position();
            if (b->movePosition_) t->SetPosition(*b->movePosition_), pos = *b->movePosition_;
            if (b->moveRotation_) t->SetRotation(*b->moveRotation_);
            b->velocity_ = (pos - prev) / dt;
        }
        b->movePosition_.reset();
        b->moveRotation_.reset();
        o->lastPos = t->position();
        o->lastRot = t->rotation();
    }
}

PairList PhysicsWorld::Impl::TriggerContacts(const std::uint32_t* ignoreMatrix, PairList& last) {
    // Each trigger tests what touches it now: overlap only, as a trigger never needs a depth.
    int order = 0;
    sweep.clear();
    for (auto& [k, o] : objs) {
        o->triggerOrder = o->co && o->trigger ? order++ : -1;
        if (!o->co) continue;
        const btBroadphaseProxy* proxy = o->co->getBroadphaseHandle();
        const bool findable = proxy && (proxy->m_collisionFilterGroup & btBroadphaseProxy::AllFilter) &&
                              (proxy->m_collisionFilterMask & btBroadphaseProxy::DefaultFilter);
        if (!findable && !o->trigger) continue;
        SweepBox b;
        b.obj = o.get();
        b.findable = findable;
        b.layer = o->parts.empty() ? 0 : o->parts[0]->gameObject()->layer & 31;
        if (proxy) b.heldMin = proxy->m_aabbMin, b.heldMax = proxy->m_aabbMax;
        if (o->trigger) o->co->getCollisionShape()->getAabb(o->co->getWorldTransform(), b.ownMin, b.ownMax);
        if (o->trigger && findable) {
            b.min = b.ownMin, b.max = b.ownMax;
            b.min.setMin(b.heldMin);
            b.max.setMax(b.heldMax);
        } else if (o->trigger) {
            b.min = b.ownMin, b.max = b.ownMax;
        } else {
            b.min = b.heldMin, b.max = b.heldMax;
        }
        sweep.push_back(b);
    }
    // Candidates, each pair with a trigger once: one sweep along x over every object's box, instead of a
    // search of the broad phase's tree per trigger. A crowd's hit boxes each overlap many creatures, and
    // the sweep costs little more than the pairs it finds. The candidates are those the searches found
    // (a trigger's own box meets the other's held box), so the verdicts below are the same.
    sweepOrder.clear();
    for (std::uint32_t i = 0; i < sweep.size(); ++i) sweepOrder.emplace_back(sweep[i].min.x(), i);
    std::sort(sweepOrder.begin(), sweepOrder.end());
    candidates.clear();
    auto consider = [&](const SweepBox* self, const SweepBox* other) {
        // Two triggers meet once, from the first of them.
        if (!self->obj->trigger ||
            (other->obj->trigger && other->obj->triggerOrder < self->obj->triggerOrder))
            std::swap(self, other);
        const Obj* s = self->obj;
        const Obj* t = other->obj;
        if (!other->findable) return;
        if (!s->attached && !t->attached) return;               // two fixed volumes
        if (s->attached && s->attached == t->attached) return;  // one body
        if ((ignoreMatrix[self->layer] & t->layerBits) == t->layerBits) return;
        if (!TestAabbAgainstAabb2(self->ownMin, self->ownMax, other->heldMin, other->heldMax)) return;
        candidates.emplace_back(s, t);
    };
    activeTriggers.clear();
    activeOthers.clear();
    // Walks the boxes still open at `b`'s start, dropping the ones closed before it.
    auto against = [&](std::vector<const SweepBox*>& open, const SweepBox& b) {
        for (std::size_t i = 0; i < open.size();) {
            const SweepBox* a = open[i];
            if (a->max.x() < b.min.x()) {
                open[i] = open.back();
                open.pop_back();
                continue;
            }
            if (TestAabbAgainstAabb2(a->min, a->max, b.min, b.max)) consider(a, &b);
            ++i;
        }
    };
    for (const auto& [x, i] : sweepOrder) {
        const SweepBox& b = sweep[i];
        against(activeTriggers, b);
        if (b.obj->trigger) against(activeOthers, b);
        (b.obj->trigger ? activeTriggers : activeOthers).push_back(&b);
    }

    found.clear();
    for (const auto& [self, other] : candidates) {
        auto touching = [&](int mi, int ti) {
            Collider* mine = PartOf(self->co.get(), mi);
            Collider* theirs = PartOf(other->co.get(), ti);
            if (!mine || !theirs) return;
            if (mine == theirs || mine->gameObject() == theirs->gameObject()) return;
            const int la = mine->gameObject()->layer & 31, lb = theirs->gameObject()->layer & 31;
            if (ignoreMatrix[la] & (1u << lb)) return;
            Collider* a = mine->serial() < theirs->serial() ? mine : theirs;
            Collider* b = a == mine ? theirs : mine;
            found.push_back({{a->serial(), b->serial()}, a, b});
        };
        // By reference: a function object of this size would be copied to the heap per candidate.
        physics_detail::ForEachTouchingPart(*self->co, *other->co, kContactSlop, std::ref(touching));
    }
    // In key order, each pair once.
    const auto keyOf = [](const FoundPair& f) { return f.key; };
    physics_detail::SortBySerials(found, keyOf, foundScratch);
    PairList triggers;
    triggers.reserve(found.size());
    std::size_t j = 0;
    for (const FoundPair& f : found) {
        if (!triggers.empty() && triggers.back().key == f.key) continue;
        while (j < last.size() && last[j].key < f.key) ++j;
        ContactPair* was = j < last.size() && last[j].key == f.key ? &last[j].pair : nullptr;
        if (was && was->a.get() == f.a && was->b.get() == f.b)
            // A stay keeps the last step's references: no count is taken and dropped on each.
            triggers.push_back({f.key, {std::move(was->a), std::move(was->b), {}}});
        else
            triggers.push_back({f.key, {f.a, f.b, {}}});
    }
    return triggers;
}

PairList PhysicsWorld::Impl::CollisionContacts() {
    // From the solver's manifolds, each pair's points in manifold order.
    std::map<PairKey, ContactPair> collisions;
    const int nm = dispatcher.getNumManifolds();
    for (int i = 0; i < nm; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* c0 = m->getBody0();
        const btCollisionObject* c1 = m->getBody1();
        if (!ObjOf(c0) || !ObjOf(c1) || ObjOf(c0)->trigger || ObjOf(c1)->trigger) continue;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kContactSlop) continue;
            Collider* x = PartOf(c0, pt.m_index0);
            Collider* y = PartOf(c1, pt.m_index1);
            if (!x || !y || x == y) continue;
            const bool xFirst = x->serial() < y->serial();
            Collider* a = xFirst ? x : y;
            Collider* b = xFirst ? y : x;
            auto& p = collisions[{a->serial(), b->serial()}];
            p.a = a;
            p.b = b;
            ContactPoint cp;
            // Bullet's normal points from body 1 toward body 0.
            const glm::vec3 n = Gl(pt.m_normalWorldOnB);
            cp.normal = xFirst ? n : -n;
            cp.point = Gl(xFirst ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB());
            cp.separation = pt.getDistance();
            cp.thisCollider = a;
            cp.otherCollider = b;
            p.contacts.push_back(cp);
        }
    }
    PairList out;
    out.reserve(collisions.size());
    for (auto& [k, p] : collisions) out.push_back({k, std::move(p)});
    return out;
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& dir, RaycastHit& hit, float maxDistance,
                           std::uint32_t mask, QueryTriggerInteraction qti) {
    hit = RaycastHit{};
    const float len = glm::length(dir);
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) return false;
    Sync();
    const float dist = std::min(maxDistance, kMaxRayLength);
    const glm::vec3 d = dir / len;
    const btVector3 from = Bt(origin), to = Bt(origin + d * dist);
    const bool hitTriggers = qti == QueryTriggerInteraction::Collide ||
                             (qti == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    struct Cb : btCollisionWorld::RayResultCallback {
        std::uint32_t mask;
        bool triggers;
        Collider* best = nullptr;
        btVector3 normal;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            Collider* c = PartOf(r.m_collisionObject, part);
            if (!c || !(mask & (1u << (c->gameObject()->layer & 31)))) return m_closestHitFraction;
            if (c->isTrigger() && !triggers) return m_closestHitFraction;
            if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = c;
            normal = normalInWorld ? r.m_hitNormalLocal
                                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } cb;
    cb.mask = mask;
    cb.triggers = hitTriggers;
    impl_->world.rayTest(from, to, cb);
    if (!cb.best) return false;
    hit.collider = cb.best;
    hit.rigidbody = cb.best->attachedRigidbody();
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = origin + d * hit.distance;
    hit.normal = glm::normalize(Gl(cb.normal));
    return true;
}

namespace {
bool SeesTriggers(QueryTriggerInteraction qti, bool global) {
    return qti == QueryTriggerInteraction::Collide || (qti == QueryTriggerInteraction::UseGlobal && global);
}
bool Admits(const Collider* c, std::uint32_t mask, bool triggers) {
    return c && (mask & (1u << (c->gameObject()->layer & 31))) && (triggers || !c->isTrigger());
}
// Every collider the probe's shape touches where it stands (the probe itself is not in the world).
std::set<Collider*> Touching(btCollisionWorld& world, btCollisionObject& probe) {
    struct Cb : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* self;
        std::set<Collider*> found;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            if (cp.getDistance() > 1e-4f) return 0;
            const bool selfFirst = w0->getCollisionObject() == self;
            if (Collider* c = PartOf(selfFirst ? w1->getCollisionObject() : w0->getCollisionObject(),
                                     selfFirst ? i1 : i0))
                found.insert(c);
            return 0;
        }
    } cb;
    cb.self = &probe;
    world.contactTest(&probe, cb);
    return std::move(cb.found);
}
}  // namespace

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& dir,
                                                 float maxDistance, std::uint32_t mask,
                                                 QueryTriggerInteraction qti) {
    std::vector<RaycastHit> out;
    const float len = glm::length(dir);
    if (!(len > 0.0f) || !(maxDistance > 0.0f) || !Finite(origin) || !Finite(dir)) return out;
    Sync();
    const float dist = std::min(maxDistance, kMaxRayLength);
    const glm::vec3 d = dir / len;
    struct Cb : btCollisionWorld::RayResultCallback {
        std::uint32_t mask;
        bool triggers;
        std::map<Collider*, std::pair<float, btVector3>> nearest;  // fraction and world normal
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            Collider* c = PartOf(r.m_collisionObject, part);
            if (!Admits(c, mask, triggers)) return m_closestHitFraction;
            const btVector3 n =
                normalInWorld ? r.m_hitNormalLocal
                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            auto [it, fresh] = nearest.emplace(c, std::make_pair(float(r.m_hitFraction), n));
            if (!fresh && r.m_hitFraction < it->second.first) it->second = {float(r.m_hitFraction), n};
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;  // stays 1: every hit along the ray is reported
        }
    } cb;
    cb.mask = mask;
    cb.triggers = SeesTriggers(qti, queriesHitTriggers);
    impl_->world.rayTest(Bt(origin), Bt(origin + d * dist), cb);
    for (auto& [c, fn] : cb.nearest) {
        RaycastHit h;
        h.collider = c;
        h.rigidbody = c->attachedRigidbody();
        h.distance = fn.first * dist;
        h.point = origin + d * h.distance;
        h.normal = glm::normalize(Gl(fn.second));
        out.push_back(h);
    }
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance != b.distance ? a.distance < b.distance
                                        : a.collider->serial() < b.collider->serial();
    });
    return out;
}

bool PhysicsWorld::Sweep(const glm::vec3& p1, const glm::vec3& p2, float radius, const glm::vec3& dir,
                         RaycastHit& hit, float maxDistance, std::uint32_t mask,
                         QueryTriggerInteraction qti) {
    hit = RaycastHit{};
    const float len = glm::length(dir);
    if (!(len > 0.0f) || !(maxDistance > 0.0f) || !(radius > 0.0f) || !std::isfinite(radius) || !Finite(p1) ||
        !Finite(p2) || !Finite(dir))
        return false;
    Sync();
    const float dist = std::min(maxDistance, kMaxRayLength);
    const glm::vec3 d = dir / len;
    const glm::vec3 axis = p2 - p1;
    const float height = glm::length(axis);
    std::unique_ptr<btConvexShape> shape;
    glm::quat rot(1, 0, 0, 0);
    if (height > 0.0f) {
        shape = std::make_unique<btCapsuleShape>(radius, height);  // along its local y
        rot = glm::rotation(glm::vec3(0, 1, 0), axis / height);
    } else {
        shape = std::make_unique<btSphereShape>(radius);
    }
    const glm::vec3 centre = (p1 + p2) * 0.5f;
    const bool triggers = SeesTriggers(qti, queriesHitTriggers);

    // What the shape already overlaps where it starts is not hit, as a ray starting inside a collider
    // does not hit it.
    btCollisionObject probe;
    probe.setCollisionShape(shape.get());
    probe.setWorldTransform(Bt(centre, rot));
    const std::set<Collider*> inside = Touching(impl_->world, probe);

    struct Cb : btCollisionWorld::ConvexResultCallback {
        std::uint32_t mask;
        bool triggers;
        const std::set<Collider*>* inside;
        Collider* best = nullptr;
        btVector3 point, normal;
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
            const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            Collider* c = PartOf(r.m_hitCollisionObject, part);
            if (!Admits(c, mask, triggers) || inside->count(c)) return m_closestHitFraction;
            if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            best = c;
            point = r.m_hitPointLocal;  // world space for sweeps
            normal = normalInWorld
                         ? r.m_hitNormalLocal
                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } cb;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.inside = &inside;
    impl_->world.convexSweepTest(shape.get(), Bt(centre, rot), Bt(centre + d * dist, rot), cb, 0.0f);
    if (!cb.best) return false;
    hit.collider = cb.best;
    hit.rigidbody = cb.best->attachedRigidbody();
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = Gl(cb.point);
    hit.normal = glm::normalize(Gl(cb.normal));
    return true;
}

std::vector<Collider*> PhysicsWorld::Overlap(int kind, const glm::vec3& center, const glm::vec3& extents,
                                             const glm::quat& rot, std::uint32_t mask,
                                             QueryTriggerInteraction qti) {
    std::vector<Collider*> out;
    Sync();
    std::unique_ptr<btCollisionShape> shape;
    if (kind == 0)
        shape = std::make_unique<btBoxShape>(Bt(glm::max(glm::abs(extents), glm::vec3(kMinExtent))));
    else
        shape = std::make_unique<btSphereShape>(std::max(std::abs(extents.x), kMinExtent));
    btCollisionObject probe;
    probe.setCollisionShape(shape.get());
    probe.setWorldTransform(Bt(center, rot));
    const bool hitTriggers = SeesTriggers(qti, queriesHitTriggers);
    for (Collider* c : Touching(impl_->world, probe))
        if (Admits(c, mask, hitTriggers)) out.push_back(c);
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
    return out;
}

float PhysicsWorld::BodyDistance(const Rigidbody* b, const glm::vec3& p) const {
    float best = -1.0f;
    for (auto& [s, c] : impl_->colliders) {
        if (!Alive(c) || c->isTrigger() || c->attachedRigidbody() != b) continue;
        const float d = glm::length(c->ClosestPoint(p) - p);
        if (best < 0.0f || d < best) best = d;
    }
    return best;
}

Bounds PhysicsWorld::BodyBounds(const Rigidbody* b) const {
    bool any = false;
    Bounds out{b->transform()->position(), glm::vec3(0.0f)};
    for (auto& [s, c] : impl_->colliders) {
        if (!Alive(c) || c->isTrigger() || c->attachedRigidbody() != b) continue;
        if (!any)
            out = c->bounds(), any = true;
        else
            out.Encapsulate(c->bounds());
    }
    return out;
}

}  // namespace engine
