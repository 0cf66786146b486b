// The bosses' own moves in the booted game under xvfb: the runner writes one picture per boss and the
// screen points of what its move shows (the ice beam, an egg in flight, the pharaoh's shell and the mark
// where it comes down) or of the boss itself (the sand king's vortex and the twin's slash show nothing of
// their own); each must stand out from what lies just beside it (a blank area fails).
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

TEST(BossMovesScreenshot, EachBossesMoveShows) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path dir = e2e::ShotFolder("bossmovesshot");
    const fs::path shot = dir / "boss.png", points = dir / "points.txt";
    ASSERT_TRUE(e2e::RunInXvfb(BOSSMOVES_SHOT_EXE, "--screenshot " + shot.string() + " --seed-engine-random 1", dir))
        << "runner failed, see " << dir / "log.txt";
    std::map<std::string, glm::vec2> at = e2e::ReadPoints(points);
    struct Case {
        const char* boss;
        const char* what;
    };
    for (const Case c : {Case{"sandking", "boss"}, Case{"icequeen", "beam"}, Case{"spiderqueen", "egg"},
                         Case{"twins", "boss"}, Case{"pharaoh", "shell"}, Case{"pharaoh", "mark"}}) {
        const std::string name = std::string(c.boss) + "." + c.what;
        SCOPED_TRACE(name);
        const ScreenshotImage img = e2e::LoadShot(dir / (std::string("boss_") + c.boss + ".png"));
        ASSERT_EQ(img.w, 1280);
        ASSERT_TRUE(at.count(name) && at.count(name + ".beside"));
        const glm::vec3 here = img.Around(at[name], 1), beside = img.Around(at[name + ".beside"], 2);
        EXPECT_GT(glm::length(here - beside), 0.12f) << Str(here) << " against " << Str(beside);
    }
    std::printf("screenshots: %s\n", dir.string().c_str());
}

}  // namespace
