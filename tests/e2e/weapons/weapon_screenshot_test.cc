// The staff hero in the first room under xvfb: the runner pictures the room, then lays a ground marker
// and raises the god shield through the game's own code, and pictures it again. The marker's footprint
// turns red and what lies beyond it does not; the shield tints the space beside the hero.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <map>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "tests/e2e/ScreenshotImage.h"
#include "tests/e2e/ShotRun.h"
#include "tests/e2e/XvfbRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::ScreenshotImage;
const auto Str = e2e::ColourText;

TEST(WeaponScreenshot, TheMarkerAndTheStaffsShieldShowInTheRoom) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path dir = e2e::ShotFolder("weaponshot");
    const fs::path shot = dir / "room.png", points = dir / "points.txt";
    ASSERT_TRUE(e2e::RunInXvfb(WEAPON_SHOT_EXE, "--screenshot " + shot.string(), dir))
        << "runner failed, see " << dir / "log.txt";
    std::map<std::string, glm::vec2> at = e2e::ReadPoints(points);
    for (const char* name : {"marker", "past", "shield"}) ASSERT_TRUE(at.count(name)) << name;
    const ScreenshotImage before = e2e::LoadShot(fs::path(shot.string() + ".before.png"));
    const ScreenshotImage after = e2e::LoadShot(shot);
    ASSERT_EQ(before.w, 1280);
    ASSERT_EQ(after.w, 1280);

    // The marker's default tint is a dark red: red well above green and blue where the floor was not.
    const glm::vec3 floorThere = before.Around(at["marker"], 5);
    const glm::vec3 marker = after.Around(at["marker"], 5);
    EXPECT_GT(floorThere.g, 0.1f) << "no floor under the marker's spot " << Str(floorThere);
    EXPECT_GT(marker.r, marker.g + 0.2f) << "marker " << Str(marker) << " floor " << Str(floorThere);
    EXPECT_GT(glm::length(marker - floorThere), 0.2f);
    const glm::vec3 past = after.Around(at["past"], 3);
    EXPECT_LT(glm::length(past - before.Around(at["past"], 3)), 0.05f) << "beyond the marker " << Str(past);
    // Beside the hero inside the shield: its gold over what was there.
    const glm::vec3 bare = before.Around(at["shield"], 3);
    const glm::vec3 shielded = after.Around(at["shield"], 3);
    EXPECT_GT(glm::length(shielded - bare), 0.08f) << "shield " << Str(shielded) << " before " << Str(bare);
    EXPECT_GT(shielded.r + shielded.g, bare.r + bare.g) << "the shield brightens toward gold";
    std::printf("screenshots: %s and %s.before.png\n", shot.string().c_str(), shot.string().c_str());
}

}  // namespace
