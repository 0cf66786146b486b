// Runs the HUD sample in a virtual X display and checks that each part of the HUD came out where the layout
// puts it: the heart row, the counters, the item slots, the held stick, the bomb button's tutorial bubble and
// the action buttons. A blank HUD (nothing drawn over the room) fails every check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "tests/e2e/XvfbRun.h"

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    const unsigned char* At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

// Pixels of a region (screen pixels from the top-left corner) that pass a colour test.
template <class Pred>
int Count(const Image& img, int x0, int y0, int x1, int y1, Pred pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = img.At(x, y);
            n += pred(p[0], p[1], p[2]) ? 1 : 0;
        }
    return n;
}

bool Red(int r, int g, int b) {
    return r > 170 && g < 80 && b < 90;
}
bool Yellow(int r, int g, int b) {
    return r > 200 && g > 150 && b < 110;
}
bool Light(int r, int g, int b) {
    return r > 170 && g > 170 && b > 170;
}
bool Cream(int r, int g, int b) {
    return r > 225 && g > 215 && b > 170 && b < 235;
}
bool GreyBlue(int r, int g, int b) {
    return r > 120 && r < 190 && b > r && b - r < 50;
}

class HudScreenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!e2e::HasXvfb()) return;
        std::filesystem::create_directories(UI_SHOT_DIR);
        const std::string png = std::string(UI_SHOT_DIR) + "/hud_room.png";
        std::filesystem::remove(png);
        const std::string cmd = e2e::XvfbCommand(HUD_SAMPLE_EXE) + " --frames 40 --package-dir " +
                                PACKAGE_DIR + " --data-dir " + UI_SHOT_DIR + "/hud-data --screenshot " + png +
                                " > " + UI_SHOT_DIR + "/hud.log 2>&1";
        exitCode = std::system(cmd.c_str());
        int n = 0;
        unsigned char* data = stbi_load(png.c_str(), &shot.w, &shot.h, &n, 4);
        if (!data) return;
        shot.px.assign(data, data + static_cast<size_t>(shot.w) * shot.h * 4);
        stbi_image_free(data);
    }
    void SetUp() override {
        if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_EQ(exitCode, 0) << "see " << UI_SHOT_DIR << "/hud.log";
        ASSERT_EQ(shot.w, 1280);
        ASSERT_EQ(shot.h, 720);
    }
    static inline Image shot;
    static inline int exitCode = -1;
};

TEST_F(HudScreenshot, TheHeartRowShowsRedHeartsThenGreyArmour) {
    // 5 of 6 hit points and 3 armour: three red cells (the third half) and two grey ones from x = 24.
    EXPECT_GT(Count(shot, 24, 18, 178, 60, Red), 1500) << "red hearts";
    EXPECT_GT(Count(shot, 182, 18, 282, 60, GreyBlue), 600) << "armour hearts";
    EXPECT_LT(Count(shot, 182, 18, 282, 60, Red), 50);
}

TEST_F(HudScreenshot, TheCountersShowTheirIconsAndDigits) {
    for (int y : {112, 160, 208})
        EXPECT_GT(Count(shot, 58, y - 16, 160, y + 16, Light), 80) << "digits at " << y;
    EXPECT_GT(Count(shot, 20, 92, 60, 132, Yellow), 500) << "the coin icon is gold";
    EXPECT_GT(
        Count(shot, 20, 140, 60, 180, [](int r, int g, int b) { return g > 150 && r < 120 && b < 150; }), 300)
        << "the crystal icon is green";
}

TEST_F(HudScreenshot, TheItemSlotsShowTheHeldItems) {
    // The stat panel is open right of its button: three passive kinds in the grid's first row.
    for (int col = 0; col < 3; ++col) {
        const int x = 104 + col * 62;
        EXPECT_GT(Count(shot, x + 8, 284, x + 48, 324,
                        [](int r, int g, int b) {
                            return std::max({r, g, b}) > 150;
                        }),
                  300)
            << "passive cell " << col;
    }
    struct Slot {
        int x, y;
        const char* what;
    };
    for (const Slot& s :
         {Slot{1110, 150, "active item"}, Slot{1000, 150, "trinket"}, Slot{900, 150, "card"}}) {
        EXPECT_GT(Count(shot, s.x - 26, s.y - 26, s.x + 26, s.y + 26,
                        [](int r, int g, int b) {
                            return std::max({r, g, b}) > 150;
                        }),
                  400)
            << s.what;
    }
}

TEST_F(HudScreenshot, TheStickShowsItsDiscAndTheMarkerUnderTheFinger) {
    // The disc rests at (220, 200) from the lower-left corner; the finger pulled the marker up and right.
    EXPECT_GT(Count(shot, 110, 410, 330, 630, Light), 1500) << "the disc's ring";
    EXPECT_GT(Count(shot, 260, 440, 320, 500, Light), 1500) << "the marker under the finger";
}

TEST_F(HudScreenshot, TheBombButtonHasItsTutorialBubble) {
    // Left of the bomb button (centre 840, 490): a cream box with dark text.
    const int cream = Count(shot, 520, 460, 820, 520, Cream);
    EXPECT_GT(cream, 3000) << "the bubble's box";
    EXPECT_GT(Count(shot, 520, 460, 820, 520, [](int r, int g, int b) { return r + g + b < 200; }), 150)
        << "its text";
}

TEST_F(HudScreenshot, TheActionButtonsAreDrawn) {
    EXPECT_GT(
        Count(shot, 1090, 530, 1170, 610, [](int r, int g, int b) { return r > 170 && g < 120 && b < 110; }),
        3000)
        << "attack";
    EXPECT_GT(Count(shot, 1080, 360, 1140, 420, [](int r, int g, int b) { return b > 170 && r < 120; }), 1500)
        << "dodge";
}

}  // namespace
