// The home screen under xvfb: the runner writes the hero window over the home screen, the talent tree
// and the item codex, with the rectangles to check; the hero preview, the talent nodes, the codex cells
// and its detail picture must each show something besides their background (a blank area fails).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/vec4.hpp>
#include <map>
#include <string>

#include "tests/e2e/PngRegion.h"
#include "tests/e2e/XvfbRun.h"

namespace {

namespace fs = std::filesystem;

struct Shots {
    e2e::PngRegion level, home, talent, codex, achievement, notice;
    std::map<std::string, glm::vec4> rect;  // x0 y0 x1 y1, origin bottom left
};

// Pixels of a rectangle (bottom-left origin) far from `bg` in colour.
int Distinct(const e2e::PngRegion& img, glm::vec4 r, const unsigned char* bg, int margin = 4) {
    return img.CountInRect(r, margin, e2e::FarFrom(bg));
}

class HomeScreenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!e2e::HasXvfb()) return;
        dir = e2e::ShotFolder("homeshot");
        const fs::path points = dir / "rects.txt";
        ran = e2e::RunInXvfb(HOME_SHOT_EXE, "--screenshot " + (dir / "home.png").string(), dir, "rects.txt");
        shots.rect = e2e::ReadRects(points);
        shots.level.Load((dir / "home_level.png").string());
        shots.home.Load((dir / "home.png").string());
        shots.talent.Load((dir / "home_talent.png").string());
        shots.codex.Load((dir / "home_codex.png").string());
        shots.achievement.Load((dir / "home_achievement.png").string());
        shots.notice.Load((dir / "home_notice.png").string());
    }
    void SetUp() override {
        if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(ran) << "runner failed, see " << dir / "log.txt";
        ASSERT_EQ(shots.level.w, 1280);
        ASSERT_EQ(shots.home.w, 1280);
        ASSERT_EQ(shots.talent.w, 1280);
        ASSERT_EQ(shots.codex.w, 1280);
        ASSERT_EQ(shots.achievement.w, 1280);
        ASSERT_EQ(shots.notice.w, 1280);
    }
    static inline fs::path dir;
    static inline bool ran = false;
    static inline Shots shots;
};

// The home level's floor reaches the hero's home spot: beside him is the floor, not the sky behind
// the level, and he stands out from it.
TEST_F(HomeScreenshot, TheHeroStandsOnTheHomeFloor) {
    ASSERT_TRUE(shots.rect.count("levelHero") && shots.rect.count("levelFloor"));
    const glm::vec4 floor = shots.rect["levelFloor"], hero = shots.rect["levelHero"];
    // The level's sky colour (the bundle theme's), as the camera clears to it.
    const unsigned char sky[3] = {26, 36, 26};
    const unsigned char* ground = shots.level.at(int(floor.x + floor.z) / 2, shots.level.h - int(floor.y + floor.w) / 2);
    // The theme's floor is a lit green-grey; the sky is darker and the walls and doors are brown.
    auto floorLike = [](const unsigned char* p) { return p[1] > 80 && p[1] > p[0] + 4 && p[1] > p[2] + 4; };
    EXPECT_GT(shots.level.CountInRect(floor, 0, floorLike), e2e::Area(floor) * 9 / 10)
        << "no floor beside the hero's home spot";
    EXPECT_GT(Distinct(shots.level, floor, sky, 0), e2e::Area(floor) * 9 / 10)
        << "the sky shows where the floor beside the hero should be";
    EXPECT_GT(Distinct(shots.level, hero, ground, 0), e2e::Area(hero) / 4) << "no hero on his home spot";
    std::printf("screenshot: %s\n", (dir / "home_level.png").string().c_str());
}

TEST_F(HomeScreenshot, TheHeroWindowShowsTheHeroModelOnItsPreview) {
    ASSERT_TRUE(shots.rect.count("preview") && shots.rect.count("heroPanel"));
    const glm::vec4 preview = shots.rect["preview"];
    // The panel's own colour just inside its corner is the background the model stands on.
    const glm::vec4 panel = shots.rect["heroPanel"];
    const unsigned char* bg = shots.home.at(int(panel.x) + 6, shots.home.h - int(panel.w) + 6);
    const int drawn = Distinct(shots.home, preview, bg);
    EXPECT_GT(drawn, e2e::Area(preview) / 50) << "the preview is blank: " << drawn << " drawn pixels";
    EXPECT_LT(drawn, e2e::Area(preview) * 9 / 10) << "the preview is covered, not a model";
    std::printf("screenshot: %s\n", (dir / "home.png").string().c_str());
}

TEST_F(HomeScreenshot, TheTalentTreeShowsItsNodesAndTheSelectedNode) {
    ASSERT_TRUE(shots.rect.count("tree") && shots.rect.count("attackNode") && shots.rect.count("detail"));
    const glm::vec4 tree = shots.rect["tree"];
    const unsigned char* bg = shots.talent.at(int(tree.x) + 2, shots.talent.h - int(tree.y) - 2);
    EXPECT_GT(Distinct(shots.talent, tree, bg), e2e::Area(tree) / 20) << "the tree is blank";
    // The owned attack node's icon is drawn at full colour.
    const glm::vec4 icon = shots.rect["attackNode"];
    EXPECT_GT(Distinct(shots.talent, icon, bg, 2), e2e::Area(icon) / 4)
        << "the attack node's icon is missing";
    const glm::vec4 detail = shots.rect["detail"];
    const unsigned char* detailBg = shots.talent.at(int(detail.x) + 3, shots.talent.h - int(detail.y) - 3);
    EXPECT_GT(Distinct(shots.talent, detail, detailBg), e2e::Area(detail) / 50) << "the detail side is blank";
    std::printf("screenshot: %s\n", (dir / "home_talent.png").string().c_str());
}

TEST_F(HomeScreenshot, TheCodexShowsItsCellsTabsAndTheSelectedItem) {
    ASSERT_TRUE(shots.rect.count("codexGrid") && shots.rect.count("codexTabs") &&
                shots.rect.count("codexDetail") && shots.rect.count("codexPicture"));
    const glm::vec4 grid = shots.rect["codexGrid"];
    const unsigned char* bg = shots.codex.at(int(grid.x) + 2, shots.codex.h - int(grid.y) - 2);
    EXPECT_GT(Distinct(shots.codex, grid, bg), e2e::Area(grid) / 10) << "the codex grid is blank";
    const glm::vec4 tabs = shots.rect["codexTabs"];
    EXPECT_GT(Distinct(shots.codex, tabs, bg, 2), e2e::Area(tabs) / 10) << "the tabs are missing";
    // The first weapon's picture on the detail panel.
    const glm::vec4 detail = shots.rect["codexDetail"];
    const unsigned char* detailBg = shots.codex.at(int(detail.x) + 3, shots.codex.h - int(detail.y) - 3);
    const glm::vec4 picture = shots.rect["codexPicture"];
    EXPECT_GT(Distinct(shots.codex, picture, detailBg, 2), e2e::Area(picture) / 10)
        << "the selected item has no picture";
    std::printf("screenshot: %s\n", (dir / "home_codex.png").string().c_str());
}

TEST_F(HomeScreenshot, TheAchievementsShowTheirCellsAndTheBar) {
    ASSERT_TRUE(shots.rect.count("achievementList") && shots.rect.count("achievementBar"));
    const glm::vec4 list = shots.rect["achievementList"];
    const unsigned char* bg = shots.achievement.at(int(list.x) + 2, shots.achievement.h - int(list.y) - 2);
    EXPECT_GT(Distinct(shots.achievement, list, bg), e2e::Area(list) / 10) << "the achievement list is blank";
    const glm::vec4 bar = shots.rect["achievementBar"];
    EXPECT_GT(Distinct(shots.achievement, bar, bg, 1), e2e::Area(bar) / 10) << "the progress bar is empty";
    std::printf("screenshot: %s\n", (dir / "home_achievement.png").string().c_str());
}

TEST_F(HomeScreenshot, ANoticeShowsTheAchievementsIconAndName) {
    ASSERT_TRUE(shots.rect.count("noticeIcon") && shots.rect.count("noticeName"));
    const glm::vec4 icon = shots.rect["noticeIcon"], name = shots.rect["noticeName"];
    // The backdrop just left of the name line is what the icon and the name stand on.
    const unsigned char* bg = shots.notice.at(int(name.x) - 4, shots.notice.h - int((name.y + name.w) / 2));
    EXPECT_GT(Distinct(shots.notice, icon, bg, 2), e2e::Area(icon) / 4) << "the notice has no icon";
    EXPECT_GT(Distinct(shots.notice, name, bg, 2), e2e::Area(name) / 50) << "the notice has no name";
    std::printf("screenshot: %s\n", (dir / "home_notice.png").string().c_str());
}

}  // namespace
