// A room with pickups, a prop and a lit bomb under xvfb: the runner writes the picture and the screen
// points of each; every one must stand out from the floor (a blank area fails).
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

TEST(LootScreenshot, PickupsAPropAndALitBombShowOnTheFloor) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path dir = e2e::ShotFolder("lootshot");
    const fs::path shot = dir / "loot.png", points = dir / "points.txt";
    // The picture and the points both come from this run, so a failed run ends the test before
    // either is read.
    ASSERT_TRUE(e2e::RunInXvfb(LOOT_SHOT_EXE, "--screenshot " + shot.string(), dir))
        << "runner failed, see " << dir / "log.txt";
    std::map<std::string, glm::vec2> at = e2e::ReadPoints(points);
    const ScreenshotImage img = e2e::LoadShot(shot);
    ASSERT_EQ(img.w, 1280);
    // The map's operator[] would add a missing name as a zero point and sample the wrong spot, so
    // each name is asserted before its lookup.
    ASSERT_TRUE(at.count("floor"));
    const glm::vec3 floor = img.Around(at["floor"], 4);
    // Against an undrawn black floor a bright pickup would still pass the contrast checks below,
    // so the floor must first differ from black itself.
    EXPECT_GT(glm::length(floor), 0.1f) << "the floor is not drawn: " << Str(floor);
    for (const char* name : {"coin", "heart", "grayheart", "bombitem", "prop", "bomb"}) {
        ASSERT_TRUE(at.count(name)) << name;
        const glm::vec3 c = img.Around(at[name], 3);
        // Length of the colour difference: 0.06 in each of three channels gives about 0.104 and
        // fails, 0.08 gives about 0.139 and passes.
        EXPECT_GT(glm::length(c - floor), 0.12f) << name << " " << Str(c) << " against floor " << Str(floor);
    }
    // The runner prints these two extra points for the pickups alone; std::string lets the
    // suffixes be appended with +.
    for (const std::string name : {"coin", "heart", "grayheart", "bombitem"}) {
        ASSERT_TRUE(at.count(name + ".upper") && at.count(name + ".beside")) << name;
        const glm::vec3 behind = img.Around(at[name + ".beside"], 2), c = img.Around(at[name + ".upper"], 1);
        EXPECT_GT(glm::length(c - behind), 0.12f)
            << name << " " << Str(c) << " against " << Str(behind) << ": the pickup is sunk into the floor";
    }
    std::printf("screenshot: %s\n", shot.string().c_str());
}

}  // namespace
