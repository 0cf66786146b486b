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

namespace {

namespace fs = std::filesystem;

TEST(TitleScreenshot, ShowsTheLogoAndTheTitleWindow) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    const fs::path dir = fs::temp_directory_path() / ("tamble_title_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "prefs.json") << R"({"PrivacyState": 1})";  // no consent dialog over it
    const fs::path shot = dir / "title.png";
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' " + std::string(TAMBLE_EXE) +
                            " --frames 200 --data-dir " + (dir / "data").string() + " --screenshot " +
                            shot.string() + " > " + dir.string() + "/log.txt 2>&1";
    std::system(cmd.c_str());
    e2e::PngRegion img;
    ASSERT_TRUE(img.Load(shot.string())) << "no screenshot; see " << dir / "log.txt";
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);
    // The logo: bright yellow blocks in the upper middle of the picture.
    const int logo = img.Count(440, 40, 840, 300,
                           [](const unsigned char* p) { return p[0] > 180 && p[1] > 180 && p[2] < 140; });
    EXPECT_GT(logo, 5000) << "the logo area is blank";
    // The start button: green with a light caption.
    const int button =
        img.Count(470, 440, 810, 520, [](const unsigned char* p) { return p[1] > p[0] + 40; });
    const int caption = img.Count(470, 440, 810, 520,
                              [](const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; });
    EXPECT_GT(button, 10000) << "the title window's start button is missing";
    EXPECT_GT(caption, 100) << "the start button has no caption";
    fs::remove_all(dir);
}

}  // namespace
