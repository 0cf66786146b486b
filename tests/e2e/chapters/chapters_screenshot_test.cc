// One monster room per chapter and the twin boss's room, under xvfb: each monster the room fields
// shows where it stands. A monster outside the picture, or one whose box looks the same with the
// monsters hidden (no model, a model not drawn), fails; the room as played shows its controls, and the
// twins' bar shows clear of the longest heart row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "tests/e2e/ScreenshotImage.h"
#include "tests/e2e/ShotRun.h"
#include "tests/e2e/XvfbRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::ScreenshotImage;

struct Monster {
    std::string room, id, model;
    glm::vec2 min, max;
};

// Pixels of the box (screen origin bottom left) that differ between the two pictures.
int Changed(const ScreenshotImage& a, const ScreenshotImage& b, const Monster& m) {
    int n = 0;
    for (int x = int(m.min.x); x < int(m.max.x); ++x)
        for (int y = int(m.min.y); y < int(m.max.y); ++y) {
            const int row = a.h - 1 - y;
            if (x < 0 || row < 0 || x >= a.w || row >= a.h) continue;
            if (glm::length(a.At(x, row) - b.At(x, row)) > 0.1f) ++n;
        }
    return n;
}

TEST(ChaptersScreenshot, EveryChapterRoomAndTheTwinsShowEachMonsterWhereItStands) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path dir = e2e::ShotFolder("chaptershot");
    const fs::path shot = dir / "room.png", points = dir / "points.txt";
    // A fixed engine seed and the runner's fixed frame step: the same rooms and places at every run.
    ASSERT_TRUE(e2e::RunInXvfb(CHAPTERS_SHOT_EXE, "--seed-engine-random 1 --screenshot " + shot.string(), dir))
        << "runner failed, see " << dir / "log.txt";
    std::vector<Monster> monsters, hearts;  // hearts: the twins' room's heart cells
    std::optional<Monster> bossBar;
    std::set<std::string> rooms;
    std::ifstream in(points);
    std::string room;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "room") {
            ls >> room;
            rooms.insert(room);
        } else if (tag == "m") {
            Monster m;
            m.room = room;
            ls >> m.id >> m.model >> m.min.x >> m.min.y >> m.max.x >> m.max.y;
            monsters.push_back(m);
        } else if (tag == "heart" || tag == "bossbar") {
            Monster box;
            box.room = room;
            if (tag == "heart") ls >> box.id;
            ls >> box.min.x >> box.min.y >> box.max.x >> box.max.y;
            if (tag == "heart")
                hearts.push_back(box);
            else
                bossBar = box;
        }
    }
    for (const char* r : {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "twins"})
        EXPECT_TRUE(rooms.count(r)) << "no picture of room " << r;

    // Per room the monsters alone and the same frame with nothing drawn: a body behind a wall from the
    // camera's side still shows there whether its model draws where it stands.
    std::map<std::string, std::pair<ScreenshotImage, ScreenshotImage>> pictures;
    for (const auto& r : rooms) {
        pictures[r] = {e2e::LoadShot(dir / ("room_" + r + "_solo.png")),
                       e2e::LoadShot(dir / ("room_" + r + "_void.png"))};
        // The picture as played shows the controls over the same room: hearts, buttons, stick, map.
        const ScreenshotImage played = e2e::LoadShot(dir / ("room_" + r + "_hud.png"));
        const ScreenshotImage room = e2e::LoadShot(dir / ("room_" + r + ".png"));
        ASSERT_TRUE(played.w == room.w && played.h == room.h && room.w > 0) << "picture sizes of " << r;
        const Monster whole{r, "", "", {0.f, 0.f}, {float(room.w), float(room.h)}};
        EXPECT_GT(Changed(played, room, whole), room.w * room.h / 50) << "no controls over room " << r;
    }
    for (const Monster& m : monsters) {
        SCOPED_TRACE(m.room + " " + m.id + " " + m.model);
        const auto& [full, bare] = pictures[m.room];  // the monsters alone, and nothing
        ASSERT_EQ(full.w, 1280);
        const glm::vec2 c = (m.min + m.max) * 0.5f;
        EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x < full.w && c.y < full.h)
            << "outside the picture at " << c.x << ", " << c.y;
        const int area = int((m.max.x - m.min.x) * (m.max.y - m.min.y));
        EXPECT_GT(Changed(full, bare, m), area / 10) << "nothing drawn where it stands";
    }

    // The twins' bar over the longest heart row a hero can have: every cell stays as it is with the bar
    // hidden, and the bar itself is drawn.
    ASSERT_TRUE(bossBar) << "no boss bar over the twins";
    EXPECT_EQ(hearts.size(), 12u) << "a full row of hearts";
    const ScreenshotImage withBar = e2e::LoadShot(dir / "room_twins_hud.png");
    const ScreenshotImage noBar = e2e::LoadShot(dir / "room_twins_nobar.png");
    ASSERT_TRUE(withBar.w == noBar.w && withBar.h == noBar.h && withBar.w > 0);
    const auto area = [](const Monster& b) { return int((b.max.x - b.min.x) * (b.max.y - b.min.y)); };
    EXPECT_GT(Changed(withBar, noBar, *bossBar), area(*bossBar) / 2) << "the bar is not drawn";
    EXPECT_TRUE(bossBar->min.x >= 0 && bossBar->max.x <= withBar.w && bossBar->max.y <= withBar.h)
        << "the bar leaves the picture";
    for (const Monster& h : hearts) {
        SCOPED_TRACE("heart " + h.id);
        const bool apart = h.max.x <= bossBar->min.x || bossBar->max.x <= h.min.x ||
                           h.max.y <= bossBar->min.y || bossBar->max.y <= h.min.y;
        EXPECT_TRUE(apart) << "the bar lies over the heart";
        EXPECT_LE(Changed(withBar, noBar, h), area(h) / 50) << "the bar draws over the heart";
    }
    std::printf("screenshots: %s\n", dir.string().c_str());
}

}  // namespace
