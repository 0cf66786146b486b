/*
 * Tests the way from a level's JSON to navigation queries: baking to bytes, loading those bytes,
 * then sampling points and planning paths. The RoomNavMesh tests bake the shared room and load it
 * as "Room01" into the global NavMesh, which is cleared after each test. Most NavBake tests take
 * their own scenes and read the bytes through NavMeshData::FromBytes, leaving the global mesh
 * alone. Others damage the bytes and expect a refusal with an error text. Positions use y for
 * height, so the floor plan lies in x and z.
 */
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "RoomScene.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavBake.h"
#include "engine/nav/NavMesh.h"

namespace {

using engine::NavMesh;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;

// Whether the x/z segment ab passes through the rectangle [min, max].
bool CrossesRect(glm::vec2 a, glm::vec2 b, glm::vec2 mn, glm::vec2 mx) {
    // Tests 201 evenly spaced points instead of solving for the intersection; over 12 units they
    // lie 0.06 apart, so a shorter cut across a corner can slip through. Points exactly on the
    // border do not count as inside. The y of these vectors holds the world's z.
    for (int i = 0; i <= 200; ++i) {
        const glm::vec2 p = a + (b - a) * (i / 200.0f);
        if (p.x > mn.x && p.x < mx.x && p.y > mn.y && p.y < mx.y) return true;
    }
    return false;
}

class RoomNavMesh : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(engine::BakeLevelNavMesh(kRoomScene, bytes_, &error)) << error;
        ASSERT_TRUE(engine::LoadLevelNavMesh("Room01", bytes_, &error)) << error;
    }
    // The loaded mesh is global state and would otherwise still answer queries in the next test.
    void TearDown() override { NavMesh::Clear(); }
    std::vector<std::uint8_t> bytes_;
    // Queries take a bit mask, while the name lookup gives an area index, hence the shift.
    const int walkable_ = 1 << NavMesh::GetAreaFromName("Walkable");
};

// Start and end lie at z = -2 on either side of the wall, which ends at z = 3. Each leg to that
// end spans 3 units across and 5 along, about 5.83, so the detour is about 11.66 units and must
// exceed 11.16 with the allowance of 0.5.
TEST_F(RoomNavMesh, PathGoesAroundTheWallThroughTheGap) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-3, 0, -2}, {3, 0, -2}, walkable_, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -3.0f, 0.05f);
    EXPECT_NEAR(path.corners.back().x, 3.0f, 0.05f);
    // The wall (x in [-0.3, 0.3], z in [-6, 3]) is never crossed; the cut keeps at least half the agent
    // radius even where contour simplification trims its corners.
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
        const glm::vec2 a(path.corners[i - 1].x, path.corners[i - 1].z),
            b(path.corners[i].x, path.corners[i].z);
        // The rectangle is the wall widened by 0.15: 0.3 + 0.15 = 0.45 on x and 3 + 0.15 = 3.15 on
        // z.
        EXPECT_FALSE(CrossesRect(a, b, {-0.45f, -6.0f}, {0.45f, 3.15f})) << "segment " << i;
    }
    // Around the wall end at z = 3: far longer than the straight 6 units.
    EXPECT_GT(path.Length(), 2.0f * std::hypot(3.0f, 5.0f) - 0.5f);
    // At least one corner has to lie beyond the wall's end and close to its line, which shows that
    // the path used the gap.
    bool nearGap = false;
    for (const auto& c : path.corners) nearGap |= c.z > 3.0f && std::abs(c.x) < 1.0f;
    EXPECT_TRUE(nearGap);
}

TEST_F(RoomNavMesh, StraightPathWhenNothingIsInTheWay) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-4, 0, -4}, {-4, 0, 0}, walkable_, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // Only the start and the end: a free line gets no extra corners.
    EXPECT_EQ(path.corners.size(), 2u);
    EXPECT_NEAR(path.Length(), 4.0f, 0.05f);
}

TEST_F(RoomNavMesh, SampleSnapsOntoTheFloorAndRefusesFarPoints) {
    struct Case {
        glm::vec3 point;
        // A negative value means no limit.
        float maxDistance;
        bool found;
        const char* why;
    };
    // The room reaches to about 6 on x and z, so from (30, 30) its corner is roughly 24 units away
    // on each axis, about 34 in all: a reach of 20 fails and 40 succeeds.
    const Case cases[] = {
        {{2, 1.0f, -4}, 2.0f, true, "above the floor, within reach"},
        {{2, 1.0f, -4}, 0.5f, false, "above the floor, out of reach"},
        {{30, 0, 30}, 1.0f, false, "far outside the room"},
        {{30, 0, 30}, -1.0f, true, "far outside, no limit"},
        {{2, 0, 0.5f}, 0.1f, true, "on the floor"},
        {{30, 0, 30}, 20.0f, false, "far outside, the room's corner beyond reach"},
        {{30, 0, 30}, 40.0f, true, "far outside, the corner within reach"},
        // Huge finite reaches search no further than the mesh (they once hung or missed).
        {{30, 0, 30}, 1e5f, true, "reach 1e5"},
        {{30, 0, 30}, 1e10f, true, "reach 1e10"},
        {{30, 0, 30}, 1e20f, true, "reach 1e20"},
        {{30, 0, 30}, std::numeric_limits<float>::max(), true, "largest reach"},
        {{2, 1e6f, -4}, 1e7f, true, "high above, huge reach"},
    };
    NavMeshHit unlimited;
    // The result without a limit is the reference: from the same far point, every reach that is
    // long enough must find exactly this position.
    ASSERT_TRUE(NavMesh::SamplePosition({30, 0, 30}, unlimited, -1.0f, walkable_));
    for (const auto& c : cases) {
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.point, hit, c.maxDistance, walkable_), c.found) << c.why;
        EXPECT_EQ(hit.hit, c.found) << c.why;
        if (c.found) {
            EXPECT_NEAR(hit.position.y, 0.0f, 0.02f) << c.why;
            EXPECT_LE(std::abs(hit.position.x), 6.0f) << c.why;
            EXPECT_LE(std::abs(hit.position.z), 6.0f) << c.why;
            // The distance includes height. A point 1 above the floor is about 1 away, which is
            // why a reach of 2 finds it and 0.5 does not.
            EXPECT_NEAR(hit.distance, glm::length(hit.position - c.point), 1e-4f) << c.why;
            EXPECT_EQ(hit.mask, walkable_) << c.why;
            if (c.point == glm::vec3(30, 0, 30)) {
                EXPECT_EQ(hit.position, unlimited.position) << c.why;
            }
        }
    }
}

TEST_F(RoomNavMesh, ObstaclesCutTheFloorButTriggersInactiveAndMovingOnesDoNot) {
    struct Case {
        glm::vec3 point;
        bool onMesh;
        const char* why;
    };
    const Case cases[] = {
        {{0, 0, -2}, false, "inside the wall"},
        {{-4, 0, 4}, false, "inside the sphere pillar"},
        {{3, 0, 3}, true, "under a trigger"},
        {{3, 0, -3}, true, "under an inactive object"},
        {{4, 0, -4}, true, "under a body with a rigidbody"},
    };
    for (const auto& c : cases) {
        NavMeshHit hit;
        // The short reach of 0.1 keeps a blocked point from being answered with the free floor
        // beside the obstacle.
        EXPECT_EQ(NavMesh::SamplePosition(c.point, hit, 0.1f, walkable_), c.onMesh) << c.why;
    }
    // Sampling from inside the wall finds its edge, kept an agent radius away.
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({0.1f, 0, -2}, hit, 2.0f, walkable_));
    // The wall's half width is 0.3, so the edge found has to lie at least 0.2 beyond its face.
    EXPECT_GE(std::abs(hit.position.x), 0.5f);
}

TEST_F(RoomNavMesh, AreaMaskWithoutWalkableFindsNothing) {
    NavMeshHit hit;
    // A mask of 0 admits no area, so even a point right on the floor finds nothing.
    EXPECT_FALSE(NavMesh::SamplePosition({2, 0, -4}, hit, 1.0f, 0));
    EXPECT_TRUE(NavMesh::SamplePosition({2, 0, -4}, hit, 1.0f, NavMesh::AllAreas));
    NavMeshPath path;
    // Bit 3 is set but the walkable bit is not. The same two points do connect in the first test,
    // so the mask alone causes the refusal.
    EXPECT_FALSE(NavMesh::CalculatePath({-3, 0, -2}, {3, 0, -2}, 1 << 3, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners.empty());
    // An unknown name gives -1, which must not be used as a shift count; check it before building
    // a mask.
    EXPECT_EQ(NavMesh::GetAreaFromName("Water"), -1);
}

TEST_F(RoomNavMesh, PathToAPointOffTheMeshIsRefused) {
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath({-3, 0, -2}, {40, 0, 0}, walkable_, path));
    EXPECT_TRUE(path.corners.empty());
}

TEST_F(RoomNavMesh, DamagedBytesAreRefusedAndTheLoadedMeshKept) {
    struct Case {
        const char* why;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back(
        {"truncated", std::vector<std::uint8_t>(bytes_.begin(), bytes_.begin() + bytes_.size() / 2)});
    auto flipped = bytes_;
    // XOR with a nonzero value is sure to change the byte, whatever it was before.
    flipped[flipped.size() / 2] ^= 0x5a;
    cases.push_back({"one byte changed", flipped});
    auto magic = bytes_;
    magic[0] = 'X';
    cases.push_back({"wrong magic", magic});
    auto longer = bytes_;
    // The data before the extra byte is intact, so only a check of the exact length can refuse it.
    longer.push_back(0);
    cases.push_back({"trailing byte", longer});
    for (const auto& c : cases) {
        std::string error;
        // Loaded under another name, so a failed load that still replaced the mesh or the level
        // name would show in CurrentLevel().
        EXPECT_FALSE(engine::LoadLevelNavMesh("Broken", c.bytes, &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
        EXPECT_EQ(NavMesh::CurrentLevel(), "Room01") << c.why;
    }
    NavMeshHit hit;
    // The name alone could survive while the mesh was lost, so the old mesh has to answer a query
    // too.
    EXPECT_TRUE(NavMesh::SamplePosition({2, 0, -4}, hit, 1.0f, walkable_));
}

TEST_F(RoomNavMesh, UnloadingTheLevelSceneByNameDropsItsMesh) {
    NavMeshHit hit;
    // A mesh belongs to the level name it was loaded under. Unloading a scene with a different
    // name comes first, to show that not just any unload drops it.
    engine::SceneManager::CreateScene("Room02");
    ASSERT_TRUE(engine::SceneManager::UnloadScene("Room02"));
    EXPECT_TRUE(NavMesh::SamplePosition({2, 0, -4}, hit, 1.0f, walkable_));
    engine::SceneManager::CreateScene("Room01");
    ASSERT_TRUE(engine::SceneManager::UnloadScene("Room01"));
    EXPECT_FALSE(NavMesh::SamplePosition({2, 0, -4}, hit, 1.0f, walkable_));
}

TEST_F(RoomNavMesh, UnloadingAnotherLevelKeepsTheMeshAndUnloadingItsOwnDropsIt) {
    // Naming a level that is not loaded must do nothing.
    engine::UnloadLevelNavMesh("Room02");
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({2, 0, -4}, hit, 1.0f, walkable_));
    engine::UnloadLevelNavMesh("Room01");
    EXPECT_FALSE(NavMesh::SamplePosition({2, 0, -4}, hit, 1.0f, walkable_));
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath({-3, 0, -2}, {3, 0, -2}, walkable_, path));
}

TEST(NavBake, SameSceneBakesToTheSameBytes) {
    std::vector<std::uint8_t> a, b;
    ASSERT_TRUE(engine::BakeLevelNavMesh(kRoomScene, a));
    ASSERT_TRUE(engine::BakeLevelNavMesh(kRoomScene, b));
    // Any dependence on time, addresses or uninitialised padding in the output would show up here
    // as differing bytes.
    EXPECT_EQ(a, b);
}

TEST(NavBake, RefusesScenesItCannotBake) {
    struct Case {
        const char* why;
        const char* json;
    };
    const Case cases[] = {
        {"not JSON", "{roots: ["},
        {"no roots", R"({"name": "x"})"},
        {"no floor", R"({"name": "x", "roots": [{"name": "w", "components": [{"type": "BoxCollider"}]}]})"},
        {"floor only on a trigger",
         R"({"name": "x", "roots": [{"name": "f", "layer": "Floor",
             "components": [{"type": "BoxCollider", "isTrigger": true}]}]})"},
    };
    for (const auto& c : cases) {
        // Starts with leftover bytes, because a refusal has to empty the output and not just leave
        // it untouched.
        std::vector<std::uint8_t> out{1, 2, 3};
        std::string error;
        EXPECT_FALSE(engine::BakeLevelNavMesh(c.json, out, &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
        EXPECT_TRUE(out.empty()) << c.why;
    }
}

TEST(NavBake, RotatedAndScaledFloorIsWalkedWhereItLies) {
    // A 2 x 1 box scaled to 8 x 4 and turned 90 degrees about y: it covers x in [-2, 2], z in [-4, 4].
    const char* scene = R"({"name": "x", "roots": [{"name": "f", "layer": "Ground",
        "transform": {"position": [10, 0, 0], "rotation": [0, 90, 0], "scale": [4, 1, 4]},
        "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [2, 1, 1]}]}]})";
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(engine::BakeLevelNavMesh(scene, bytes, &error)) << error;
    // Reads the bytes into an object of its own, so no global mesh has to be cleared afterwards;
    // the result tests false when the bytes are refused.
    auto data = engine::NavMeshData::FromBytes(bytes, &error);
    ASSERT_TRUE(data) << error;
    NavMeshHit hit;
    // Around x = 10 the turned floor covers x from 8 to 12 and z from -4 to 4. Without the turn it
    // would cover x from 6 to 14 and z from -2 to 2, so the point at z = 3 would miss and the one
    // at x = 13 below would hit.
    EXPECT_TRUE(data->SamplePosition({10, 0, 3}, hit, 0.1f, 1));
    EXPECT_NEAR(hit.position.y, 0.0f, 0.02f);
    EXPECT_FALSE(data->SamplePosition({13, 0, 0}, hit, 0.1f, 1));
}

// The obstacle of 6 x 3 x 6 swallows the whole 4 x 4 floor. This is not an error: baking and
// loading succeed, and even a search without limit finds nothing.
TEST(NavBake, FloorCoveredByAnObstacleGivesAMeshThatAnswersNothing) {
    const char* scene = R"({"name": "x", "roots": [
        {"name": "f", "layer": "Floor", "components": [{"type": "BoxCollider", "size": [4, 1, 4]}]},
        {"name": "o", "components": [{"type": "NavMeshObstacle", "size": [6, 3, 6]}]}]})";
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(engine::BakeLevelNavMesh(scene, bytes, &error)) << error;
    ASSERT_TRUE(engine::LoadLevelNavMesh("Covered", bytes, &error)) << error;
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0.5f, 0}, hit, -1.0f, NavMesh::AllAreas));
    // There is no fixture here to do this, and the mesh would stay loaded for later tests.
    NavMesh::Clear();
}

}  // namespace

namespace {

// Re-seals a changed tile body so that only the tile checks stand between it and Detour.
void Reseal(std::vector<std::uint8_t>& blob) {
    // Computes the 32-bit FNV-1a hash of everything after the first 16 bytes. Those bytes hold the
    // hash itself and so cannot be part of it.
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 16; i < blob.size(); ++i) {
        h ^= blob[i];
        h *= 16777619u;
    }
    // Stored in bytes 12 to 15 with the lowest byte first: 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i) blob[12 + i] = static_cast<std::uint8_t>(h >> (8 * i));
}

TEST(NavBake, TileWithIndicesOutOfRangeIsRefusedEvenWhenSealed) {
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(engine::BakeLevelNavMesh(kRoomScene, good));
    // The untouched bytes must load first; otherwise the refusals below would prove nothing about
    // the changes.
    ASSERT_TRUE(engine::NavMeshData::FromBytes(good));
    dtMeshHeader header;
    // The Detour tile begins at byte 16. Copying its header out avoids reading the struct through
    // a pointer that may not be aligned for it.
    std::memcpy(&header, good.data() + 16, sizeof header);
    // Within the tile the polygons follow the header and the vertices, each part padded to 4
    // bytes. A vertex takes three floats, so 100 of them would push the polygons back by 1200
    // bytes.
    const std::size_t polys =
        16 + dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * header.vertCount);
    struct Case {
        const char* why;
        std::size_t offset;
        std::uint16_t value;
    };
    // The first two rows hit the first entry of the first polygon. 0x7ff0 keeps the high bit
    // clear, since Detour uses that bit to mark an edge leading to another tile and would not read
    // the value as a polygon index.
    const Case cases[] = {
        {"polygon vertex past the vertex list", polys + offsetof(dtPoly, verts), 0xfff0},
        {"neighbour past the polygon list", polys + offsetof(dtPoly, neis), 0x7ff0},
        {"polygon count inflated", 16 + offsetof(dtMeshHeader, polyCount), 0x7fff},
    };
    for (const auto& c : cases) {
        // Each case starts from the good bytes, so exactly one field is wrong at a time.
        auto bad = good;
        std::memcpy(bad.data() + c.offset, &c.value, sizeof c.value);
        // Without a matching hash the bytes would be refused for that reason, and the index checks
        // would not be tested.
        Reseal(bad);
        std::string error;
        EXPECT_FALSE(engine::NavMeshData::FromBytes(bad, &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

}  // namespace

namespace {

TEST(NavBake, PosesFromTransformComponentsAsTheSceneFilesWriteThem) {
    // Floor under a parent moved to x = 20; a quarter turn about y given as a quaternion.
    const char* scene = R"({"name": "x", "roots": [{"name": "room",
        "components": [{"type": "Transform", "localPosition": [20, 0, 0]}],
        "children": [{"name": "f", "layer": "Floor",
          "components": [{"type": "Transform", "localPosition": [0, -0.5, 0],
                          "localRotation": [0, 0.70710678, 0, 0.70710678], "localScale": [1, 1, 2]},
                         {"type": "BoxCollider", "size": [4, 1, 1]}]}]}]})";
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(engine::BakeLevelNavMesh(scene, bytes, &error)) << error;
    auto data = engine::NavMeshData::FromBytes(bytes, &error);
    ASSERT_TRUE(data) << error;
    // Turned: 2 wide on x (the scaled z), 4 long on z.
    NavMeshHit hit;
    // The floor covers x from 19 to 21 and z from -2 to 2. Each point guards one part of the pose:
    // z = 1.4 lies on it only if it was turned, x = 21.5 would lie on it if the turn were ignored,
    // and the origin would if the parent's move were. The box is 1 high and centred at y = -0.5,
    // which puts its top at 0.
    EXPECT_TRUE(data->SamplePosition({20, 0, 1.4f}, hit, 0.05f, 1));
    EXPECT_FALSE(data->SamplePosition({21.5f, 0, 0}, hit, 0.05f, 1));
    EXPECT_FALSE(data->SamplePosition({0, 0, 0}, hit, 0.05f, 1));
}

TEST(NavBake, EverySampleLevelBakesAWalkableMesh) {
    const std::filesystem::path dir = std::filesystem::path(TAMBLE_SOURCE_DIR) / "content" / "levels";
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    // Counted so that a folder without any level files fails the test instead of passing with
    // nothing checked.
    int levels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(engine::BakeLevelNavMesh(text, bytes, &error)) << entry.path() << ": " << error;
        auto data = engine::NavMeshData::FromBytes(bytes, &error);
        ASSERT_TRUE(data) << entry.path() << ": " << error;
        // Baking can succeed and still give a mesh without walkable ground, as with the covered
        // floor above, so success alone is not enough here.
        EXPECT_GT(data->polygonCount(), 0) << entry.path();
        ++levels;
    }
    EXPECT_GT(levels, 0);
}

}  // namespace
