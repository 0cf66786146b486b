// The loading screen under xvfb, pictured when a switch has loaded its room: its backdrop covers the
// whole screen (the room does not show through) and its title is drawn in English.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/PngRegion.h"
#include "tests/e2e/XvfbRun.h"
#include "tests/support/CjkText.h"

namespace {

namespace fs = std::filesystem;

// The text after "titletext " in what the runner printed.
std::string TitleText(const fs::path& points) {
    std::ifstream in(points);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("titletext ", 0) == 0) return line.substr(10);
    return {};
}

bool InRect(int x, int y, int h, glm::vec4 r) {
    const int fy = h - 1 - y;  // the rectangles have their origin bottom left
    return x >= r.x && x < r.z && fy >= r.y && fy < r.w;
}

TEST(LoadingScreenshot, TheBackdropCoversTheLoadedRoomAndTheTitleIsEnglish) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path dir = e2e::ShotFolder("loadingshot");
    const fs::path shot = dir / "loading.png", points = dir / "points.txt";
    ::setenv("LC_ALL", "C.UTF-8", 1);  // English, for the runner this starts
    ASSERT_TRUE(e2e::RunInXvfb(LOADING_SHOT_EXE, "--screenshot " + shot.string(), dir))
        << "runner failed, see " << dir / "log.txt";
    ::unsetenv("LC_ALL");
    const auto rects = e2e::ReadRects(points);
    for (const char* name : {"title", "percent"}) ASSERT_TRUE(rects.count(name)) << name;

    const std::string title = TitleText(points);
    EXPECT_EQ(title, "Loading...");
    EXPECT_FALSE(testsupport::HasCjk(title)) << title;

    for (const char* which : {"_first", "_next"}) {
        SCOPED_TRACE(which);
        e2e::PngRegion img;
        ASSERT_TRUE(img.Load((dir / ("loading" + std::string(which) + ".png")).string()));
        ASSERT_EQ(img.w, 1280);
        // Outside the title and the percent, every pixel is the backdrop's dark blue.
        int outside = 0, backdrop = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                if (InRect(x, y, img.h, rects.at("title")) || InRect(x, y, img.h, rects.at("percent")))
                    continue;
                ++outside;
                backdrop += e2e::Near(img.at(x, y), 13, 15, 23, 12) ? 1 : 0;
            }
        EXPECT_GT(double(backdrop) / outside, 0.995) << "the room shows through the loading screen";
        // The title is drawn: light glyph pixels on the backdrop.
        EXPECT_GT(
            img.CountInRect(rects.at("title"), 0,
                            [](const unsigned char* p) { return p[0] > 170 && p[1] > 170 && p[2] > 170; }),
            100)
            << "no title";
    }
    std::printf("screenshots: %s\n", dir.string().c_str());
}

}  // namespace
