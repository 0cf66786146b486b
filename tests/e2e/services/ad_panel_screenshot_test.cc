// The rewarded-video stand-in as a player sees it: under xvfb the game shows its full-screen panel
// with a countdown, and the picture is checked where the card, the countdown and the backdrop lie.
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

TEST(AdPanelScreenshot, ThePanelCoversTheTitleWithItsCardAndCountdownThenPays) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path dir = e2e::ShotFolder("adpanel");
    const fs::path shot = dir / "ad.png";
    EXPECT_TRUE(e2e::RunInXvfb(AD_PANEL_EXE, "--shot " + shot.string(), dir, "out.txt"))
        << "the panel did not close with one reward; see " << dir / "log.txt";
    e2e::PngRegion img;
    ASSERT_TRUE(img.Load(shot.string())) << "no screenshot; see " << dir / "log.txt";
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);
    // The orange card in the middle, with its light title text.
    const int card = img.Count(300, 190, 980, 450, [](const unsigned char* p) {
        return p[0] > 200 && p[1] > 110 && p[1] < 170 && p[2] < 80;
    });
    const int title = img.Count(
        300, 190, 980, 450, [](const unsigned char* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; });
    EXPECT_GT(card, 100000) << "the card area is blank";
    EXPECT_GT(title, 500) << "the card has no title";
    // The countdown digits below it, white on the dark backdrop.
    const int digits = img.Count(
        440, 520, 840, 640, [](const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; });
    EXPECT_GT(digits, 300) << "no countdown";
    // The backdrop hides the title screen entirely: the corners are its dark colour.
    const int dark =
        img.Count(0, 0, 200, 120, [](const unsigned char* p) { return p[0] < 30 && p[1] < 30 && p[2] < 40; });
    EXPECT_EQ(dark, 200 * 120) << "the title shows through the backdrop";
    fs::remove_all(dir);
}

}  // namespace
