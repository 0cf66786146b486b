// Monster moves in the booted game under xvfb: the runner writes the picture and the screen points of
// the shield's hook (its end and the middle of its line), the bouncer's missile and the summoner's orb;
// each must stand out from what lies just beside it (a blank area fails).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

TEST(MovesScreenshot, TheHookTheMissileAndTheOrbShow) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path dir = e2e::ShotFolder("movesshot");
    const fs::path shot = dir / "moves.png", points = dir / "points.txt";
    ASSERT_TRUE(e2e::RunInXvfb(MOVES_SHOT_EXE, "--screenshot " + shot.string(), dir))
        << "runner failed, see " << dir / "log.txt";
    std::map<std::string, glm::vec2> at = e2e::ReadPoints(points);
    const ScreenshotImage img = e2e::LoadShot(shot);
    ASSERT_EQ(img.w, 1280);
    for (const std::string name : {"hookEnd", "hookLine", "missile", "orb"}) {
        ASSERT_TRUE(at.count(name) && at.count(name + ".beside")) << name;
        const glm::vec3 c = img.Around(at[name], 1), beside = img.Around(at[name + ".beside"], 2);
        EXPECT_GT(glm::length(c - beside), 0.12f) << name << " " << Str(c) << " against " << Str(beside);
    }
    std::printf("screenshot: %s\n", shot.string().c_str());
}

}  // namespace
