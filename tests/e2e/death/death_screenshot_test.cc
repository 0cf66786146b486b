// The revive dialog and the run result under xvfb: the runner shoots both and prints where their parts
// are; each part must show its colours and its text (a blank area fails).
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

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels, origin bottom left
};

class DeathShots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!e2e::HasXvfb()) return;
        dir = e2e::ShotFolder("deathshot");
        ran = e2e::RunInXvfb(DEATH_SHOT_EXE, "--screenshot " + (dir / "death.png").string(), dir);
        std::ifstream in(dir / "points.txt");
        for (std::string line; std::getline(in, line);) {
            std::istringstream ls(line);
            std::string shot, name;
            Rect r;
            if (ls >> shot >> name >> r.x0 >> r.y0 >> r.x1 >> r.y1)
                rects[shot + "." + name] = r;
            else if (line.rfind("title ", 0) == 0)
                title = line.substr(6);
            else if (line.rfind("total ", 0) == 0)
                total = line.substr(6);
        }
    }
    void SetUp() override {
        if (dir.empty()) GTEST_SKIP() << "xvfb-run is not installed";
        ASSERT_TRUE(ran) << "runner failed, see " << dir / "log.txt";
    }
    // Pixels of the rectangle (inset by `in`) that pass `pick`, as a share of its area.
    template <class F>
    static double Share(const e2e::PngRegion& img, const std::string& key, F pick, int in = 2) {
        EXPECT_TRUE(rects.count(key)) << key;
        const Rect r = rects[key];
        const int x0 = r.x0 + in, x1 = r.x1 - in, top = img.h - r.y1 + in, bottom = img.h - r.y0 - in;
        if (x1 <= x0 || bottom <= top) return 0.0;
        return static_cast<double>(img.Count(x0, top, x1, bottom, pick)) / ((x1 - x0) * (bottom - top));
    }
    static bool Near(const unsigned char* p, int r, int g, int b, int tol = 40) {
        return std::abs(p[0] - r) < tol && std::abs(p[1] - g) < tol && std::abs(p[2] - b) < tol;
    }
    static bool Bright(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
    static bool Golden(const unsigned char* p) { return p[0] > 200 && p[1] > 150 && p[2] < 140; }

    static inline fs::path dir;
    static inline bool ran = false;
    static inline std::map<std::string, Rect> rects;
    static inline std::string title, total;
};

TEST_F(DeathShots, TheReviveDialogShowsItsPanelPriceAndButtons) {
    e2e::PngRegion img;
    ASSERT_TRUE(img.Load((dir / "death_revive.png").string()));
    ASSERT_EQ(img.w, 1280);
    std::printf("screenshot: %s\n", (dir / "death_revive.png").c_str());
    // The gold button in its amber, the price in white on it, the advertisement button in blue.
    EXPECT_GT(Share(img, "revive.gold", [](const unsigned char* p) { return Near(p, 217, 158, 41); }), 0.4);
    EXPECT_GT(Share(img, "revive.price", Bright), 0.03) << "no price digits";
    EXPECT_GT(Share(img, "revive.ads", [](const unsigned char* p) { return Near(p, 64, 128, 204); }), 0.4);
    EXPECT_GT(Share(img, "revive.cancel", Bright), 0.02) << "no caption on the give-up button";
    // The panel's own colour around its buttons.
    EXPECT_GT(Share(img, "revive.panel", [](const unsigned char* p) { return Near(p, 38, 43, 59, 25); }),
              0.3);
}

TEST_F(DeathShots, TheRunResultShowsItsTitleScoresAndPicture) {
    e2e::PngRegion img;
    ASSERT_TRUE(img.Load((dir / "death_result.png").string()));
    std::printf("screenshot: %s\n", (dir / "death_result.png").c_str());
    EXPECT_EQ(title, "新手关 失败");
    EXPECT_EQ(total, "495");
    EXPECT_GT(Share(img, "result.title", Golden, 0), 0.03) << "no title text";
    EXPECT_GT(Share(img, "result.total", Golden, 0), 0.03) << "no total score";
    EXPECT_GT(Share(img, "result.kills", Golden, 0), 0.03) << "no kill score";
    EXPECT_GT(Share(
                  img, "result.picture", [](const unsigned char* p) { return Near(p, 191, 46, 51, 50); }, 0),
              0.1)
        << "no defeat picture";
    EXPECT_GT(Share(img, "result.close", [](const unsigned char* p) { return Near(p, 56, 158, 92); }), 0.4);
}

}  // namespace
