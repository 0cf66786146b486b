// The chapter 1 shop under xvfb: every price tag's rectangle clear of the HUD's buttons holds its dark
// plate with bright price digits on it; a tag area that shows only floor (nothing drawn) fails. The
// second seed's gamble room: every machine's cabinet is drawn over the floor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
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
const auto Str = e2e::ColourText;

struct Box {
    glm::vec2 min, max;
};

// A runner's screenshot and its named rectangles.
struct Shot {
    ScreenshotImage img;
    std::vector<std::pair<std::string, Box>> boxes;
    fs::path file;
    std::vector<Box> Named(const std::string& name) const {
        std::vector<Box> out;
        for (const auto& [n, b] : boxes)
            if (n == name) out.push_back(b);
        return out;
    }
};

// Runs the shot runner under xvfb with `mode` ("" or "--gamble") and reads what it wrote.
void TakeShot(const std::string& mode, const std::string& tag, Shot& shot) {
    const fs::path dir = e2e::ShotFolder(tag);
    shot.file = dir / (tag + ".png");
    const fs::path points = dir / "points.txt";
    ASSERT_TRUE(e2e::RunInXvfb(SHOP_SHOT_EXE, mode + " --screenshot " + shot.file.string(), dir))
        << "runner failed, see " << dir / "log.txt";
    std::ifstream in(points);
    for (std::string name; in >> name;) {
        Box b;
        in >> b.min.x >> b.min.y >> b.max.x >> b.max.y;
        shot.boxes.emplace_back(name, b);
    }
    shot.img = e2e::LoadShot(shot.file);
    ASSERT_EQ(shot.img.w, 1280);
}

TEST(ShopScreenshot, TheShopShowsAPriceTagOverEveryGoodsItem) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    Shot shot;
    ASSERT_NO_FATAL_FAILURE(TakeShot("", "shop", shot));
    const ScreenshotImage& img = shot.img;
    const std::vector<Box> tags = shot.Named("tag"), buttons = shot.Named("button");
    ASSERT_EQ(shot.Named("floor").size(), 1u);
    const Box floor = shot.Named("floor")[0];
    ASSERT_GE(tags.size(), 6u) << "three consumables or items and three attribute items are for sale";
    const glm::vec3 ground = img.Around((floor.min + floor.max) * 0.5f, 3);
    const auto covered = [&buttons](const Box& t) {
        for (const Box& b : buttons)
            if (t.min.x < b.max.x && b.min.x < t.max.x && t.min.y < b.max.y && b.min.y < t.max.y) return true;
        return false;
    };
    int seen = 0;
    for (const Box& t : tags) {
        SCOPED_TRACE(testing::Message() << "tag at " << t.min.x << "," << t.min.y);
        if (covered(t)) continue;  // under a HUD button
        ++seen;
        ASSERT_GT(t.max.x - t.min.x, 20.f);
        // Dark plate near the left and right ends, bright text pixels somewhere in the middle.
        const float midY = (t.min.y + t.max.y) * 0.5f;
        const glm::vec3 plate = img.Around({t.max.x - 6.f, t.min.y + 6.f}, 2);
        EXPECT_LT(plate.r + plate.g + plate.b, 0.6f) << "plate " << Str(plate) << " floor " << Str(ground);
        EXPECT_GT(glm::length(plate - ground), 0.1f) << "the tag area shows only floor";
        int bright = 0;
        for (int x = static_cast<int>(t.min.x) + 30; x < static_cast<int>(t.max.x) - 4; ++x)
            for (int y = static_cast<int>(t.min.y) + 8; y < static_cast<int>(t.max.y) - 8; ++y) {
                const int row = img.h - 1 - y;
                if (x < 0 || row < 0 || x >= img.w || row >= img.h) continue;
                const glm::vec3 c = img.At(x, row);
                if (c.g > 0.7f) ++bright;  // white, or green when discounted
            }
        EXPECT_GT(bright, 15) << "no price digits drawn at y " << midY;
    }
    EXPECT_GE(seen, 3) << "most tags lie clear of the HUD";
    std::printf("screenshot: %s\n", shot.file.string().c_str());
}

TEST(ShopScreenshot, TheGambleRoomShowsEveryMachine) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    Shot shot;
    ASSERT_NO_FATAL_FAILURE(TakeShot("--gamble", "gamble", shot));
    const std::vector<Box> machines = shot.Named("machine");
    ASSERT_EQ(machines.size(), 2u) << "the row's coin and heart machines";
    ASSERT_EQ(shot.Named("floor").size(), 1u);
    const Box floor = shot.Named("floor")[0];
    const glm::vec3 ground = shot.img.Around((floor.min + floor.max) * 0.5f, 3);
    for (const Box& m : machines) {
        SCOPED_TRACE(testing::Message() << "machine at " << m.min.x << "," << m.min.y);
        const glm::vec3 cabinet = shot.img.Around((m.min + m.max) * 0.5f, 3);
        EXPECT_GT(glm::length(cabinet - ground), 0.15f)
            << "cabinet " << Str(cabinet) << " floor " << Str(ground);
    }
    std::printf("screenshot: %s\n", shot.file.string().c_str());
}

}  // namespace
