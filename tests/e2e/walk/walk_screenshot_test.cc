// The first room under xvfb: the runner writes the picture and the screen points of the hero and the
// doors; each must show what it is (a blank area fails).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <map>
#include <sstream>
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

TEST(WalkScreenshot, TheFirstRoomShowsTheHeroAndItsOpenClosedAndRuneDoors) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path dir = e2e::ShotFolder("walkshot");
    const fs::path shot = dir / "room.png", points = dir / "points.txt";
    ASSERT_TRUE(e2e::RunInXvfb(WALK_SHOT_EXE, "--screenshot " + shot.string(), dir))
        << "runner failed, see " << dir / "log.txt";
    std::map<std::string, glm::vec2> at = e2e::ReadPoints(points);
    for (const char* name : {"hero", "rune", "open", "closed", "floor"}) ASSERT_TRUE(at.count(name)) << name;
    const ScreenshotImage img = e2e::LoadShot(shot);
    ASSERT_EQ(img.w, 1280);

    const glm::vec3 floor = img.Around(at["floor"], 4);
    EXPECT_GT(floor.g, 0.15f) << "the floor is not drawn: " << Str(floor);
    auto differs = [&](glm::vec3 c) { return glm::length(c - floor) > 0.12f; };
    // Open doors glow cyan, the rune door carries its purple frame and cyan glyph, a closed door shows
    // its dark slab, the hero stands out from the floor.
    const glm::vec3 open = img.Around(at["open"], 4);
    EXPECT_TRUE(open.b > 0.6f && open.g > 0.6f && open.r < 0.5f) << "open door " << Str(open);
    const glm::vec3 closed = img.Around(at["closed"], 4);
    EXPECT_TRUE(closed.r < 0.3f && closed.g < 0.25f && closed.b < 0.2f) << "closed door " << Str(closed);
    const glm::vec3 rune = img.Around(at["rune"], 10);
    EXPECT_TRUE(differs(rune) && rune.b > rune.g * 0.9f) << "rune door " << Str(rune);
    const glm::vec3 hero = img.Around(at["hero"], 3);
    EXPECT_TRUE(differs(hero)) << "hero " << Str(hero) << " against floor " << Str(floor);
    std::printf("screenshot: %s\n", shot.string().c_str());
}

}  // namespace
