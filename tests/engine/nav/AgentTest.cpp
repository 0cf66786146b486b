/*
 * Checks NavMeshAgent walking on the mesh baked from the shared room scene, whose wall separates
 * the two sides except for a gap. Each test gets a freshly baked and loaded mesh, places an agent,
 * gives it a destination and advances time in fixed steps. Most use Steps, which calls StepAll
 * directly; one runs whole engine frames instead. The tests cover following a path, stopping,
 * warping, refused destinations and the mesh being swapped underneath an agent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RoomScene.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavBake.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"

using namespace engine;

namespace {

// Serves both as the engine's fixed step and as the step passed to StepAll, so both ways of
// advancing use the same step length.
constexpr float kDt = 0.02f;

class AgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().Reset();
        Time::SetTimeScale(1.f);
        Time::SetFixedDeltaTime(kDt);
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a mesh.
        ASSERT_TRUE(BakeLevelNavMesh(kRoomScene, bytes_, &error)) << error;
        ASSERT_TRUE(LoadLevelNavMesh("Room01", bytes_, &error)) << error;
    }
    void TearDown() override {
        Engine::Instance().Reset();
    }
    static NavMeshAgent* Agent(glm::vec3 at) {
        GameObject* go = GameObject::Create("agent");
        // The position is set before the component is added, so the agent comes into being at its
        // starting point.
        go->transform()->SetPosition(at);
        return go->AddComponent<NavMeshAgent>();
    }
    // Bypasses RunFrame, so exactly n agent steps run, whatever the clock does.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) NavMeshAgent::StepAll(kDt);
    }
    // Kept after loading so that a test can load the same mesh again.
    std::vector<std::uint8_t> bytes_;
};

TEST_F(AgentTest, WithPositionUpdatesOffItReportsAPathWithoutMoving) {
    NavMeshAgent* agent = Agent({-3, 0, -2});
    agent->updatePosition = false;
    agent->updateRotation = false;
    ASSERT_TRUE(agent->isOnNavMesh());

    NavMeshPath path;
    ASSERT_TRUE(agent->CalculatePath({3, 0, -2}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // The wall blocks the straight line, so at least one corner must lie between start and end.
    EXPECT_GE(path.corners.size(), 3u) << "around the wall";
    EXPECT_FALSE(agent->hasPath()) << "calculating alone does not follow";

    ASSERT_TRUE(agent->SetDestination({3, 0, -2}));
    EXPECT_TRUE(agent->hasPath());
    const float before = agent->remainingDistance();
    EXPECT_NEAR(before, path.Length(), 1e-3f);
    // Frames of the engine run the agents in their fixed steps.
    for (int i = 0; i < 20; ++i) Engine::Instance().RunFrame();
    // Compared exactly: the transform must not be written at all. The quaternion is the identity,
    // with w first.
    EXPECT_EQ(agent->transform()->position(), glm::vec3(-3, 0, -2));
    EXPECT_EQ(agent->transform()->rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_TRUE(agent->hasPath());
    EXPECT_LT(agent->remainingDistance(), before) << "its own simulated position walks on";
    EXPECT_NEAR(glm::length(agent->velocity()), agent->speed, 1e-3f);
    const NavMeshPath left = agent->path();
    ASSERT_FALSE(left.corners.empty());
    // The remaining path starts at the simulated position, not at the transform, which still
    // stands at the start.
    EXPECT_EQ(left.corners.front(), agent->nextPosition());
    EXPECT_NEAR(left.Length(), agent->remainingDistance(), 1e-3f);
}

TEST_F(AgentTest, WalksThePathAtItsSpeedAndStopsShortByTheStoppingDistance) {
    NavMeshAgent* agent = Agent({-3, 0, -2});
    agent->speed = 2.0f;
    agent->stoppingDistance = 0.5f;
    ASSERT_TRUE(agent->SetDestination({3, 0, -2}));
    const glm::vec3 start = agent->transform()->position();
    Steps(1);
    // One step covers 2.0 * 0.02 = 0.04 units.
    EXPECT_NEAR(glm::length(agent->transform()->position() - start), 2.0f * kDt, 1e-4f);
    const glm::vec3 heading = agent->transform()->forward();
    const glm::vec3 v = glm::normalize(agent->velocity());
    // Height is dropped from the velocity, because the agent only has to turn about the vertical
    // axis; a dot product of 1 means the same direction.
    EXPECT_NEAR(glm::dot(heading, glm::normalize(glm::vec3(v.x, 0, v.z))), 1.0f, 1e-3f)
        << "faces where it walks";
    // 1000 steps of 0.04 could cover 40 units, far more than this path of roughly 12, so the agent
    // has surely stopped by the end.
    for (int i = 0; i < 1000; ++i) {
        Steps(1);
        const glm::vec3 p = agent->transform()->position();
        ASSERT_FALSE(std::abs(p.x) < 0.3f && p.z < 3.0f) << "walked through the wall at step " << i;
    }
    // The tolerance of 0.06 is a little more than one step of 0.04.
    EXPECT_NEAR(glm::length(agent->transform()->position() - glm::vec3(3, 0, -2)), 0.5f, 0.06f);
    EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
    EXPECT_NEAR(agent->remainingDistance(), 0.5f, 1e-3f);
}

TEST_F(AgentTest, StoppedAgentKeepsItsPathAndStandsStill) {
    NavMeshAgent* agent = Agent({-3, 0, -4});
    ASSERT_TRUE(agent->SetDestination({-3, 0, 4}));
    agent->SetIsStopped(true);
    Steps(10);
    // Exact equality: a stopped agent must not creep at all.
    EXPECT_EQ(agent->transform()->position().z, -4.0f);
    EXPECT_TRUE(agent->hasPath());
    agent->SetIsStopped(false);
    Steps(10);
    EXPECT_GT(agent->transform()->position().z, -4.0f);
}

TEST_F(AgentTest, WarpPlacesOnTheMeshOrRefusesFarPoints) {
    NavMeshAgent* agent = Agent({-3, 0, -4});
    ASSERT_TRUE(agent->SetDestination({-3, 0, 4}));
    struct Case {
        glm::vec3 to;
        bool ok;
    };
    // The failing warp comes between two good ones, so the last case also shows that an agent off
    // the mesh can be brought back.
    const Case cases[] = {{{4, 0.5f, -4}, true}, {{40, 0, 0}, false}, {{-4, 0.2f, -3}, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(agent->Warp(c.to), c.ok) << c.to.x;
        EXPECT_EQ(agent->isOnNavMesh(), c.ok) << c.to.x;
        EXPECT_FALSE(agent->hasPath()) << "a warp drops the path";
        if (c.ok) {
            EXPECT_NEAR(agent->transform()->position().y, 0.0f, 0.02f) << "snapped onto the floor";
            EXPECT_NEAR(agent->transform()->position().x, c.to.x, 1e-3f);
        }
    }
    agent->Warp({40, 0, 0});
    EXPECT_FALSE(agent->SetDestination({-3, 0, 4})) << "off the mesh no path is planned";
    NavMeshPath p;
    EXPECT_FALSE(agent->CalculatePath({-3, 0, 4}, p));
}

TEST_F(AgentTest, DestinationOffTheMeshIsRefusedAndDropsTheOldPath) {
    NavMeshAgent* agent = Agent({-3, 0, -4});
    ASSERT_TRUE(agent->SetDestination({-3, 0, 4}));
    // A refused destination must not leave the agent walking to the previous one.
    EXPECT_FALSE(agent->SetDestination({40, 0, 40}));
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
}

TEST_F(AgentTest, AgentsFollowTheLevelMeshBeingUnloadedAndLoaded) {
    NavMeshAgent* agent = Agent({-3, 0, -4});
    ASSERT_TRUE(agent->SetDestination({-3, 0, 4}));
    UnloadLevelNavMesh("Room01");
    // One step is run after unloading, and by then the agent must have let go of the mesh and its
    // path.
    Steps(1);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    ASSERT_TRUE(LoadLevelNavMesh("Room01", bytes_));
    // No step is run after loading, so SetDestination itself has to find the new mesh for the
    // agent.
    EXPECT_TRUE(agent->SetDestination({-3, 0, 4}));
    EXPECT_TRUE(agent->isOnNavMesh());
}

}  // namespace
