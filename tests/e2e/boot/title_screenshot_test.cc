// The title screen under xvfb: the real executable writes its 200th frame; the logo and the title
// window must both be on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/PngRegion.h"
#include "tests/e2e/XvfbRun.h"

namespace {

namespace fs = std::filesystem;

TEST(TitleScreenshot, ShowsTheLogoAndTheTitleWindow) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path dir = e2e::ShotFolder("title");
    const fs::path shot = dir / "title.png";
    e2e::RunInXvfb(TAMBLE_EXE, "--frames 200 --screenshot " + shot.string(), dir, "out.txt");
    e2e::PngRegion img;
    ASSERT_TRUE(img.Load(shot.string())) << "no screenshot; see " << dir / "log.txt";
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);
    // The logo: bright yellow blocks in the upper middle of the picture.
    const int logo = img.Count(440, 40, 840, 300,
                               [](const unsigned char* p) { return p[0] > 180 && p[1] > 180 && p[2] < 140; });
    EXPECT_GT(logo, 5000) << "the logo area is blank";
    // The start button: green with a light caption.
    const int button = img.Count(470, 440, 810, 520, [](const unsigned char* p) { return p[1] > p[0] + 40; });
    const int caption = img.Count(
        470, 440, 810, 520, [](const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; });
    EXPECT_GT(button, 10000) << "the title window's start button is missing";
    EXPECT_GT(caption, 100) << "the start button has no caption";
    fs::remove_all(dir);
}

}  // namespace
