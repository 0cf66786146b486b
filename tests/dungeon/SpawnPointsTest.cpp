// The weighted draw of spawn points: near the centre is far more likely than the walls, and a drawn
// point leaves the list.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <vector>

#include "dungeon/Room.h"
#include "dungeon/RoomNormal.h"
#include "engine/core/Random.h"

namespace {

using Tamble::Room;

TEST(SpawnPoints, WeightFallsWithTheSquaredDistanceFromTheCentre) {
    struct Case {
        glm::vec3 p;
        int weight;
    };
    const glm::vec3 c{1.f, 0.f, 2.f};
    const Case cases[] = {
        {c, 100000000},
        {c + glm::vec3(0.09f, 0.f, 0.f), 100000000},  // d2 below 0.01 counts as the centre
        {c + glm::vec3(10.f, 0.f, 0.f), 10000},
        {c + glm::vec3(0.f, 0.f, 3.f), 111111},  // 1e6 / 9, truncated
        {c + glm::vec3(0.f, 2.f, 0.f), 250000},  // the height counts too
    };
    for (const Case& k : cases)
        EXPECT_EQ(Room::GetSpawnPosWeight(k.p, c), k.weight) << k.p.x << "," << k.p.y << "," << k.p.z;
}

TEST(SpawnPoints, TheCentreWinsAlmostAlwaysAndEachDrawUsesAPointUp) {
    engine::Random::Seed(11);
    const glm::vec3 c{0.f, 0.f, 0.f};
    int centre = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<glm::vec3> pts = {{10.f, 0.f, 0.f}, c, {0.f, 0.f, -10.f}};
        if (Room::DrawSpawnPos(pts, c) == c) ++centre;
        ASSERT_EQ(pts.size(), 2u);
        // The two far points weigh the same: either may come next, and then the other.
        const glm::vec3 second = Room::DrawSpawnPos(pts, c);
        const glm::vec3 third = Room::DrawSpawnPos(pts, c);
        EXPECT_NE(second, third);
        EXPECT_TRUE(pts.empty());
    }
    EXPECT_GE(centre, 198);
}

TEST(SpawnPoints, FloorAreaSizeClasses) {
    const std::pair<float, int> cases[] = {{0.f, 0},  {4.99f, 0}, {5.f, 1},  {9.99f, 1},
                                           {10.f, 2}, {12.f, 3},  {100.f, 3}};
    for (const auto& [area, size] : cases) EXPECT_EQ(Tamble::RoomNormal::SizeClass(area), size) << area;
}

}  // namespace
