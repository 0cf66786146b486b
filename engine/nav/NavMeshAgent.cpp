/*
 * Walks agents along corner paths over the current navigation mesh, one move per fixed step.
 * Enabling an agent enters it in a shared registry and installs one hook, which steps the
 * registered agents in turn. The simulated position is kept apart from the transform, so
 * SetDestination and Step begin with Follow, which reconciles both with the current mesh before
 * planning or moving. The const queries skip that and answer from the last synced state.
 */
#include "engine/nav/NavMeshAgent.h"

#include <cmath>
#include <map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// How far from the mesh an agent may stand and still be put on it.
constexpr float kPlaceReach = 1.0f;

struct Registry {
    std::map<std::uint64_t, NavMeshAgent*> agents;  // by serial: agents move in the order they were enabled
    std::uint64_t next = 0;
};
Registry& Agents() {
    // Never destroyed: agents torn down at exit still unregister.
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

NavMeshAgent::~NavMeshAgent() {
    // The registry holds raw pointers, so the entry must go before the object does; a second erase
    // after an earlier disable is harmless.
    HandleDisable();
}

void NavMeshAgent::HandleEnable() {
    // Zero means never enabled. The serial survives a disable, so an agent enabled again returns
    // to its old place in the order.
    if (serial_ == 0) serial_ = ++Agents().next;
    Agents().agents[serial_] = this;
    // The engine drops hooks on reset; adding under the same key keeps one.
    Engine::Instance().AddHook(FramePhase::PhysicsStep, "engine.nav.agents",
                               [] { StepAll(Time::fixedDeltaTime()); });
    Place(transform()->position());
}

void NavMeshAgent::HandleDisable() {
    if (serial_ != 0) Agents().agents.erase(serial_);
    onMesh_ = false;
    mesh_ = nullptr;
    velocity_ = glm::vec3(0.0f);
}

// Without a mesh point in reach, p is kept as it is. The path and the transform stay untouched;
// written_ takes the transform as it stands, so Follow won't mistake a gap between it and
// position_ for a move.
bool NavMeshAgent::Place(const glm::vec3& p) {
    mesh_ = NavMesh::Current();
    NavMeshHit hit;
    onMesh_ = mesh_ && mesh_->SamplePosition(p, hit, kPlaceReach, areaMask);
    position_ = onMesh_ ? hit.position : p;
    written_ = transform()->position();
    return onMesh_;
}

bool NavMeshAgent::isOnNavMesh() const {
    return onMesh_ && mesh_ && mesh_ == NavMesh::Current();
}

bool NavMeshAgent::Warp(const glm::vec3& p) {
    ResetPath();
    const bool ok = Place(p);
    if (ok && updatePosition) {
        transform()->SetPosition(position_);
        // Read back because Follow compares exactly: any rounding in the transform would otherwise
        // look like a move by game code.
        written_ = transform()->position();
    }
    return ok;
}

bool NavMeshAgent::CalculatePath(const glm::vec3& target, NavMeshPath& path) const {
    path.ClearCorners();
    if (!isOnNavMesh()) return false;
    return mesh_->CalculatePath(position_, target, areaMask, path);
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
    Follow();
    NavMeshPath p;
    if (!CalculatePath(target, p)) {
        ResetPath();
        return false;
    }
    path_ = std::move(p);
    // Corner 0 is the path's start, where the agent already stands, so walking begins at corner 1
    // if there is one.
    corner_ = path_.corners.size() > 1 ? 1 : 0;
    // A partial path ends short of the target, and this is then its end. Needs at least one corner
    // from a successful CalculatePath.
    destination_ = path_.corners.back();
    return true;
}

void NavMeshAgent::ResetPath() {
    path_.ClearCorners();
    corner_ = 0;
    velocity_ = glm::vec3(0.0f);
}

NavMeshPath NavMeshAgent::path() const {
    NavMeshPath out;
    if (!hasPath()) return out;
    out.status = path_.status;
    out.corners.push_back(position_);
    for (std::size_t i = corner_; i < path_.corners.size(); ++i) out.corners.push_back(path_.corners[i]);
    return out;
}

float NavMeshAgent::remainingDistance() const {
    if (!hasPath()) return 0.0f;
    float d = 0.0f;
    glm::vec3 at = position_;
    for (std::size_t i = corner_; i < path_.corners.size(); ++i) {
        d += glm::length(path_.corners[i] - at);
        at = path_.corners[i];
    }
    return d;
}

// Keeps the agent on the mesh that is current now and, with position updates, on its transform.
void NavMeshAgent::Follow() {
    // Corners planned on another mesh mean nothing on this one, so the path is dropped.
    if (mesh_ != NavMesh::Current()) {
        ResetPath();
        Place(updatePosition ? transform()->position() : position_);
        return;
    }
    if (updatePosition && transform()->position() != written_) {
        // Moved by game code: walk on from there.
        const NavMeshPath keep = path_;
        const std::size_t corner = corner_;
        Place(transform()->position());
        path_ = keep;
        corner_ = corner;
    }
}

void NavMeshAgent::Step(float dt) {
    Follow();
    // Cleared before the early return, so a stopped or pathless agent reports no velocity.
    velocity_ = glm::vec3(0.0f);
    if (!isOnNavMesh() || stopped_ || !hasPath() || !(dt > 0.0f)) return;
    float budget = std::max(speed, 0.0f) * dt;
    // Ends the move at the stopping distance: at speed 3.5 and dt 0.02 the budget is 0.07, but
    // with 2.05 left and a stoppingDistance of 2 it shrinks to 0.05.
    budget = std::min(budget, std::max(remainingDistance() - stoppingDistance, 0.0f));
    const glm::vec3 start = position_;
    while (budget > 0.0f && corner_ < path_.corners.size()) {
        const glm::vec3 to = path_.corners[corner_];
        const float d = glm::length(to - position_);
        if (d <= budget) {
            position_ = to;
            budget -= d;
            if (corner_ + 1 < path_.corners.size())
                ++corner_;
            else
                break;
        } else {
            position_ += (to - position_) * (budget / d);
            budget = 0.0f;
        }
    }
    velocity_ = (position_ - start) / dt;
    if (updatePosition) {
        transform()->SetPosition(position_);
        written_ = transform()->position();
    }
    const glm::vec3 flat(velocity_.x, 0.0f, velocity_.z);
    if (updateRotation && glm::length(flat) > 1e-4f) transform()->SetForward(glm::normalize(flat));
}

void NavMeshAgent::StepAll(float dt) {
    // Copy first: a step may enable or disable agents through game callbacks.
    std::vector<Ref<NavMeshAgent>> list;
    for (auto& [s, a] : Agents().agents) list.emplace_back(a);
    // Agents enabled during the pass wait for the next one.
    for (auto& r : list)
        if (NavMeshAgent* a = r.get(); a && !a->IsDestroying()) a->Step(dt);
}

void NavMeshAgent::RegisterComponent() {
    ComponentRegistry::Instance().Register<NavMeshAgent>("NavMeshAgent");
    ComponentRegistry::Instance().Register<NavMeshObstacle>("NavMeshObstacle");
}

void NavMeshObstacle::Visit(FieldVisitor& v) {
    v.Visit("center", center);
    v.Visit("size", size);
}

// Only settings are visited; path, position and the stopped flag are run-time state.
void NavMeshAgent::Visit(FieldVisitor& v) {
    v.Visit("speed", speed);
    v.Visit("stoppingDistance", stoppingDistance);
    v.Visit("areaMask", areaMask);
    v.Visit("updatePosition", updatePosition);
    v.Visit("updateRotation", updateRotation);
}

}  // namespace engine
