// The chapter 1 shop under xvfb: every price tag's rectangle clear of the HUD's buttons holds its dark
// plate with bright price digits on it; a tag area that shows only floor (nothing drawn) fails.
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

namespace {

namespace fs = std::filesystem;
using e2e::ScreenshotImage;
const auto Str = e2e::ColourText;

struct Box {
    glm::vec2 min, max;
};

TEST(ShopScreenshot, TheShopShowsAPriceTagOverEveryGoodsItem) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path dir = fs::temp_directory_path() / ("tamble_shopshot_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "prefs.json") << R"({"PrivacyState": 1})";
    const fs::path shot = dir / "shop.png", points = dir / "points.txt";
    const std::string cmd = std::string("xvfb-run -a -s \"-screen 0 1280x720x24\" ") + SHOP_SHOT_EXE +
                            " --data-dir " + (dir / "data").string() + " --screenshot " + shot.string() +
                            " > " + points.string() + " 2> " + (dir / "log.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "runner failed, see " << dir / "log.txt";
    std::vector<Box> tags, buttons;
    Box floor{};
    std::ifstream in(points);
    for (std::string name; in >> name;) {
        Box b;
        in >> b.min.x >> b.min.y >> b.max.x >> b.max.y;
        if (name == "tag") tags.push_back(b);
        if (name == "floor") floor = b;
        if (name == "button") buttons.push_back(b);
    }
    ASSERT_GE(tags.size(), 6u) << "three consumables or items and three attribute items are for sale";
    ScreenshotImage img;
    int comp = 0;
    stbi_uc* data = stbi_load(shot.string().c_str(), &img.w, &img.h, &comp, 4);
    ASSERT_NE(data, nullptr);
    img.px.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
    stbi_image_free(data);
    ASSERT_EQ(img.w, 1280);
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
    std::printf("screenshot: %s\n", shot.string().c_str());
}

}  // namespace
