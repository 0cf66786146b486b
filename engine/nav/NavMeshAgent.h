#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/Component.h"
#include "engine/nav/NavMesh.h"

namespace engine {

// Walks the current navigation mesh. Agents move in every fixed step; with updatePosition off the agent
// only keeps its own simulated position (nextPosition) and leaves the transform to game code, which may
// then use it just for paths.
class NavMeshAgent : public Behaviour {
public:
    ~NavMeshAgent() override;

    float speed = 3.5f;
    float stoppingDistance = 0.0f;
    int areaMask = NavMesh::AllAreas;
    bool updatePosition = true;
    bool updateRotation = true;

    bool isStopped() const { return stopped_; }
    void SetIsStopped(bool v) { stopped_ = v; }

    // Places the agent on the mesh point nearest to p (transform too when updatePosition); clears the path.
    // False, and off the mesh, when no mesh lies near p.
    bool Warp(const glm::vec3& p);
    // Plans a path from the agent to target and follows it. False when the agent is off the mesh or no
    // path exists; the previous path is then dropped.
    bool SetDestination(const glm::vec3& target);
    // Path from the agent to target, complete or partial, without following it.
    bool CalculatePath(const glm::vec3& target, NavMeshPath& path) const;
    void ResetPath();

    bool isOnNavMesh() const;
    bool hasPath() const { return !path_.corners.empty(); }
    bool pathPending() const { return false; }
    NavMeshPathStatus pathStatus() const { return path_.status; }
    // The path still to walk: the agent's position, then the corners ahead.
    NavMeshPath path() const;
    glm::vec3 destination() const { return destination_; }
    // Along the path from the agent to its end; 0 without a path.
    float remainingDistance() const;
    glm::vec3 velocity() const { return velocity_; }
    glm::vec3 nextPosition() const { return position_; }

    // One movement step (the engine runs every agent in each fixed step).
    void Step(float dt);
    static void StepAll(float dt);
    // Registers the agent and NavMeshObstacle by name for templates; call at start-up so a static link
    // keeps them.
    static void RegisterComponent();

    void Visit(FieldVisitor& visitor) override;

protected:
    void HandleEnable() override;
    void HandleDisable() override;

private:
    bool Place(const glm::vec3& p);
    void Follow();

    NavMeshPath path_;
    std::size_t corner_ = 0;  // next corner to reach
    glm::vec3 destination_{0.0f};
    glm::vec3 position_{0.0f};
    glm::vec3 velocity_{0.0f};
    glm::vec3 written_{0.0f};  // transform position the agent last wrote
    // Held, not just pointed at: a new mesh at the same address must still count as a change.
    std::shared_ptr<NavMeshData> mesh_;
    bool onMesh_ = false;
    bool stopped_ = false;
    std::uint64_t serial_ = 0;
};

// Marks a box (in the object's local space) that the navigation bake cuts out of the floor. It does nothing
// at run time: the mesh is not rebuilt while a level runs.
class NavMeshObstacle : public Behaviour {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    void Visit(FieldVisitor& visitor) override;
};

}  // namespace engine
