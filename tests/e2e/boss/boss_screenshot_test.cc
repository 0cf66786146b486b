// The chapter 1 boss room after its pay-out and the chapter map that follows, under xvfb: the portal and
// the boss's chest stand out from the floor, and on the map the hero's figure, the icons and the continue
// button are drawn over the background; an area that shows only floor or background fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

struct Box {
    glm::vec2 min, max;
    glm::vec2 centre() const { return (min + max) * 0.5f; }
};

// Pixels of the box (screen origin bottom left) that differ from `ground` by more than `by`.
int Differing(const ScreenshotImage& img, const Box& b, glm::vec3 ground, float by) {
    int n = 0;
    for (int x = static_cast<int>(b.min.x); x < static_cast<int>(b.max.x); ++x)
        for (int y = static_cast<int>(b.min.y); y < static_cast<int>(b.max.y); ++y) {
            const int row = img.h - 1 - y;
            if (x < 0 || row < 0 || x >= img.w || row >= img.h) continue;
            if (glm::length(img.At(x, row) - ground) > by) ++n;
        }
    return n;
}

TEST(BossScreenshot, TheBossRoomAfterItsPayOutAndTheChapterMapShowWhatTheyShould) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path dir = e2e::ShotFolder("bossshot");
    const fs::path shot = dir / "boss.png", mapShot = dir / "boss_map.png", points = dir / "points.txt";
    ASSERT_TRUE(e2e::RunInXvfb(BOSS_SHOT_EXE, "--screenshot " + shot.string(), dir))
        << "runner failed, see " << dir / "log.txt";
    std::map<std::string, Box> boxes;
    std::ifstream in(points);
    for (std::string name; in >> name;) {
        Box b;
        in >> b.min.x >> b.min.y >> b.max.x >> b.max.y;
        boxes[name] = b;
    }
    for (const char* name :
         {"portal", "chest", "floor", "figure", "icon1", "icon2", "icon3", "icon7", "button", "background"})
        ASSERT_TRUE(boxes.count(name)) << name << " was not reported";

    const ScreenshotImage room = e2e::LoadShot(shot);
    ASSERT_EQ(room.w, 1280);
    const glm::vec3 floor = room.Around(boxes["floor"].centre(), 3);
    for (const char* name : {"portal", "chest"}) {
        SCOPED_TRACE(name);
        const Box& b = boxes[name];
        EXPECT_GT(Differing(room, b, floor, 0.15f), 20)
            << "only floor " << Str(floor) << " where the " << name << " stands, "
            << Str(room.Around(b.centre()));
    }

    const ScreenshotImage map = e2e::LoadShot(mapShot);
    ASSERT_EQ(map.w, 1280);
    const glm::vec3 back = map.Around(boxes["background"].centre(), 5);
    for (const char* name : {"icon1", "icon2", "icon7", "button"}) {
        SCOPED_TRACE(name);
        const Box& b = boxes[name];
        ASSERT_GT(b.max.x - b.min.x, 20.f);
        const glm::vec3 c = map.Around(b.centre(), 4);
        EXPECT_GT(glm::length(c - back), 0.2f) << name << " " << Str(c) << " on background " << Str(back);
    }
    // Icon 3 lies beyond the next chapter: dimmed, far darker than the bright icon 1 (icon 2 has the
    // figure in front of it).
    const auto lum = [](glm::vec3 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
    EXPECT_LT(lum(map.Around(boxes["icon3"].centre(), 4)),
              0.5f * lum(map.Around(boxes["icon1"].centre(), 4)));
    // The hero's figure: its blue body drawn from the preview stage into the raw image.
    const Box& f = boxes["figure"];
    int blue = 0;
    for (int x = static_cast<int>(f.min.x); x < static_cast<int>(f.max.x); ++x)
        for (int y = static_cast<int>(f.min.y); y < static_cast<int>(f.max.y); ++y) {
            const int row = map.h - 1 - y;
            if (x < 0 || row < 0 || x >= map.w || row >= map.h) continue;
            const glm::vec3 p = map.At(x, row);
            if (p.b > p.r + 0.2f && p.b > 0.35f) ++blue;
        }
    EXPECT_GT(blue, 150) << "the figure's rectangle shows no figure";
    std::printf("screenshots: %s %s\n", shot.string().c_str(), mapShot.string().c_str());
}

}  // namespace
