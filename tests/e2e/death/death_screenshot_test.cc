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

class DeathShots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!e2e::HasXvfb()) return;
        dir = e2e::ShotFolder("deathshot");
        ::setenv("LC_ALL", "C.UTF-8", 1);  // the runner shows English
        ran = e2e::RunInXvfb(DEATH_SHOT_EXE, "--screenshot " + (dir / "death.png").string(), dir);
        ::unsetenv("LC_ALL");
        rects = e2e::ReadRects(dir / "points.txt");
        std::ifstream in(dir / "points.txt");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("title ", 0) == 0) title = line.substr(6);
            if (line.rfind("total ", 0) == 0) total = line.substr(6);
        }
    }
    void SetUp() override {
        if (dir.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(ran) << "runner failed, see " << dir / "log.txt";
    }
    // Pixels of the rectangle (inset by `in`) that pass `pick`, as a share of its area.
    template <class F>
    static double Share(const e2e::PngRegion& img, const std::string& key, F pick, int in = 2) {
        EXPECT_TRUE(rects.count(key)) << key;
        return img.ShareInRect(rects[key], in, pick);
    }
    static bool Bright(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
    static bool Golden(const unsigned char* p) { return p[0] > 200 && p[1] > 150 && p[2] < 140; }

    static inline fs::path dir;
    static inline bool ran = false;
    static inline std::map<std::string, glm::vec4> rects;
    static inline std::string title, total;
};

TEST_F(DeathShots, TheReviveDialogShowsItsPanelPriceAndButtons) {
    e2e::PngRegion img;
    ASSERT_TRUE(img.Load((dir / "death_revive.png").string()));
    ASSERT_EQ(img.w, 1280);
    std::printf("screenshot: %s\n", (dir / "death_revive.png").c_str());
    // The gold button in its amber, the price in white on it, the advertisement button in blue.
    EXPECT_GT(Share(img, "revive.gold", [](const unsigned char* p) { return e2e::Near(p, 217, 158, 41); }),
              0.4);
    EXPECT_GT(Share(img, "revive.price", Bright), 0.03) << "no price digits";
    EXPECT_GT(Share(img, "revive.ads", [](const unsigned char* p) { return e2e::Near(p, 64, 128, 204); }),
              0.4);
    EXPECT_GT(Share(img, "revive.cancel", Bright), 0.02) << "no caption on the give-up button";
    // The panel's own colour around its buttons.
    EXPECT_GT(Share(img, "revive.panel", [](const unsigned char* p) { return e2e::Near(p, 38, 43, 59, 25); }),
              0.3);
}

TEST_F(DeathShots, TheRunResultShowsItsTitleScoresAndPicture) {
    e2e::PngRegion img;
    ASSERT_TRUE(img.Load((dir / "death_result.png").string()));
    std::printf("screenshot: %s\n", (dir / "death_result.png").c_str());
    EXPECT_EQ(title, "Tutorial failed");
    EXPECT_EQ(total, "495");
    EXPECT_GT(Share(img, "result.title", Golden, 0), 0.03) << "no title text";
    EXPECT_GT(Share(img, "result.total", Golden, 0), 0.03) << "no total score";
    EXPECT_GT(Share(img, "result.kills", Golden, 0), 0.03) << "no kill score";
    EXPECT_GT(
        Share(
            img, "result.picture", [](const unsigned char* p) { return e2e::Near(p, 191, 46, 51, 50); }, 0),
        0.1)
        << "no defeat picture";
    EXPECT_GT(Share(img, "result.close", [](const unsigned char* p) { return e2e::Near(p, 56, 158, 92); }),
              0.4);
}

}  // namespace
