// The enlarged minimap, the tuning window and the door arrows under xvfb: the runner shoots each and
// prints where their parts are; each part must show its colours (a blank area fails).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/e2e/PngRegion.h"
#include "tests/e2e/XvfbRun.h"

namespace {

namespace fs = std::filesystem;

// The runner is started once for the whole suite, and the tests read its pictures and rectangles
// from the static members, so none of them depends on another having run first.
class WindowShots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves dir empty, which SetUp takes as the sign to skip.
        if (!e2e::HasXvfb()) return;
        dir = e2e::ShotFolder("windowshot");
        ran = e2e::RunInXvfb(WINDOWS_SHOT_EXE, "--screenshot " + (dir / "windows.png").string(), dir);
        rects = e2e::ReadRects(dir / "points.txt");
    }
    void SetUp() override {
        if (dir.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(ran) << "runner failed, see " << dir / "log.txt";
    }
    // Pixels of the rectangle (inset by `in`) that pass `pick`, as a share of its area.
    template <class F>
    static double Share(const e2e::PngRegion& img, const std::string& key, F pick, int in = 1) {
        // ASSERT cannot be used in a function that returns a value, so a missing key is recorded
        // as a failure and the lookup below still runs.
        EXPECT_TRUE(rects.count(key)) << key;
        return img.ShareInRect(rects[key], in, pick);
    }

    static inline fs::path dir;
    static inline bool ran = false;
    static inline std::map<std::string, glm::vec4> rects;
};

TEST_F(WindowShots, TheEnlargedMinimapShowsTheFloorTheHeroAndTheBossRoom) {
    e2e::PngRegion img;
    ASSERT_TRUE(img.Load((dir / "windows_map.png").string()));
    ASSERT_EQ(img.w, 1280);
    std::printf("screenshot: %s\n", (dir / "windows_map.png").c_str());
    const glm::vec4 panel = rects["map.panel"];
    EXPECT_GT(panel.z - panel.x, 400) << "enlarged two and a half times";
    // Cells in grey (unvisited, visited) cover a good part of the panel, on its dark backdrop.
    auto grey = [](const unsigned char* p) {
        // The bytes become int before the subtraction, so differences can be negative and need
        // abs. A pixel of 100, 105, 120 passes with differences of 5 and 15; red must lie from 61
        // to 199.
        return std::abs(p[0] - p[1]) < 20 && std::abs(p[1] - p[2]) < 30 && p[0] > 60 && p[0] < 200;
    };
    EXPECT_GT(Share(img, "map.panel", grey), 0.04) << "no room cells";
    EXPECT_GT(Share(img, "map.current", [](const unsigned char* p) { return e2e::Near(p, 89, 217, 255); }),
              0.5)
        << "the hero's cell";
    EXPECT_GT(
        Share(
            img, "map.boss", [](const unsigned char* p) { return p[0] > 180 && p[1] < 90 && p[2] < 90; }, 0),
        0.1)
        << "the boss room's star";
}

TEST_F(WindowShots, TheTuningWindowShowsItsSlidersAndButton) {
    e2e::PngRegion img;
    ASSERT_TRUE(img.Load((dir / "windows_tuning.png").string()));
    std::printf("screenshot: %s\n", (dir / "windows_tuning.png").c_str());
    EXPECT_GT(Share(img, "tuning.radius", [](const unsigned char* p) { return e2e::Near(p, 89, 179, 255); }),
              0.3)
        << "the walk-radius slider's fill";
    EXPECT_GT(Share(img, "tuning.continue", [](const unsigned char* p) { return e2e::Near(p, 64, 140, 77); }),
              0.4);
    EXPECT_GT(Share(img, "tuning.panel", [](const unsigned char* p) { return e2e::Near(p, 31, 31, 46, 25); }),
              0.3);
}

TEST_F(WindowShots, DoorsOffScreenGetTheirArrowsAtTheScreensEdge) {
    e2e::PngRegion img;
    ASSERT_TRUE(img.Load((dir / "windows_arrows.png").string()));
    std::printf("screenshot: %s\n", (dir / "windows_arrows.png").c_str());
    int shown = 0;
    for (const auto& [key, r] : rects) {
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (key.rfind("arrows.", 0) != 0) continue;
        ++shown;
        // Rotated arrows give their corners in turned order.
        const glm::vec4 box{std::min(r.x, r.z), std::min(r.y, r.w), std::max(r.x, r.z), std::max(r.y, r.w)};
        // The box goes back into the map because Share looks it up by key. The key exists already,
        // so the assignment adds no element and the loop goes on undisturbed; r refers to this
        // same value, which is why box is computed first.
        rects[key] = box;
        EXPECT_GT(Share(img, key, [](const unsigned char* p) { return e2e::Near(p, 77, 230, 115, 50); }),
                  0.08)
            << key << ": no arrow head";
        const int cx = int(box.x + box.z) / 2, cy = int(box.y + box.w) / 2;
        // The ellipse is centred on 640, 360 with half-axes of 600 and 320 pixels. An arrow
        // centred at 1240, 360 gives ex 1 and ey 0, so the sum is 1.
        const double ex = (cx - 640) / 600.0, ey = (cy - 360) / 320.0;
        EXPECT_NEAR(ex * ex + ey * ey, 1.0, 0.05) << key << " lies on the ellipse";
    }
    // With no arrow keys the loop checks nothing, so an empty set has to fail here.
    EXPECT_GT(shown, 0) << "no door arrow shown";
}

}  // namespace
