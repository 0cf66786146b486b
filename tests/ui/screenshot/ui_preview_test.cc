// Runs the developer window preview of the UI kit sample in a virtual X display and checks what the
// screenshot shows where it should: inline icons inside the text, the tab bar, the blue link, the
// grey locked icon beside its coloured twin and the recycling grid's cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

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

bool Yellow(int r, int g, int b) {
    return r > 200 && g > 160 && b < 110;
}
bool Red(int r, int g, int b) {
    return r > 180 && g < 90 && b < 90;
}
bool Green(int r, int g, int b) {
    return g > 170 && r < 140 && b < 160;
}
bool Blue(int r, int g, int b) {
    return b > 170 && r < 80 && g < 80;
}
bool Orange(int r, int g, int b) {
    return r > 200 && g > 120 && g < 200 && b < 90;
}
bool Light(int r, int g, int b) {
    return r > 150 && g > 150 && b > 150;
}
bool Grey(int r, int g, int b) {
    return r > 150 && std::abs(r - g) < 12 && std::abs(g - b) < 12;
}

class UiPreviewScreenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!e2e::HasXvfb()) return;
        std::filesystem::create_directories(UI_SHOT_DIR);
        const std::string png = std::string(UI_SHOT_DIR) + "/ui_kit_preview.png";
        std::filesystem::remove(png);
        const std::string cmd =
            e2e::XvfbCommand(TAMBLE_EXE) + " --dev --ui-preview UIKitPreview --frames 40 --data-dir " +
            UI_SHOT_DIR + "/preview-data --screenshot " + png + " > " + UI_SHOT_DIR + "/preview.log 2>&1";
        exitCode = std::system(cmd.c_str());
        int n = 0;
        unsigned char* data = stbi_load(png.c_str(), &shot.w, &shot.h, &n, 4);
        if (!data) return;
        shot.px.assign(data, data + static_cast<size_t>(shot.w) * shot.h * 4);
        stbi_image_free(data);
    }
    void SetUp() override {
        if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_EQ(exitCode, 0) << "see " << UI_SHOT_DIR << "/preview.log";
        ASSERT_EQ(shot.w, 1280);
        ASSERT_EQ(shot.h, 720);
    }
    static inline Image shot;
    static inline int exitCode = -1;
};

TEST_F(UiPreviewScreenshot, TheTextShowsItsInlineIconsAndTheLink) {
    // The 1100 x 120 text box 250 above the centre: icons inside the line, in their own colours.
    const int y0 = 50, y1 = 170;
    EXPECT_GT(Count(shot, 90, y0, 1190, y1, Yellow), 400) << "coin icon";
    EXPECT_GT(Count(shot, 90, y0, 1190, y1, Green), 300) << "crystal icon";
    EXPECT_GT(Count(shot, 90, y0, 1190, y1, Red), 400) << "heart icon";
    EXPECT_GT(Count(shot, 90, y0, 1190, y1, Light), 1500) << "the white characters around them";
    // The link closes the line: blue strokes in its right part, none at its start.
    EXPECT_GT(Count(shot, 900, y0, 1190, y1, Blue), 600) << "the link label";
    EXPECT_EQ(Count(shot, 90, y0, 500, y1, Blue), 0);
}

TEST_F(UiPreviewScreenshot, TheTabBarShowsThreeTabsWithTheFirstSelected) {
    // 600 x 70 bar 120 above the centre, three 190-wide tabs.
    const int y0 = 212, y1 = 268;
    const int selected = Count(shot, 345, y0, 530, y1, Orange);
    EXPECT_GT(selected, 185 * 56 / 2) << "the selected face";
    for (int x0 : {540, 734}) {
        EXPECT_LT(Count(shot, x0, y0, x0 + 185, y1, Orange), 50) << "tab at " << x0 << " is not selected";
        EXPECT_GT(Count(shot, x0, y0, x0 + 185, y1, Light), 80) << "tab at " << x0 << " has a caption";
    }
}

TEST_F(UiPreviewScreenshot, TheLockedIconIsGreyAndTheGridHasItsCells) {
    EXPECT_GT(Count(shot, 830, 400, 950, 520, Grey), 4000) << "grey material";
    EXPECT_LT(Count(shot, 830, 400, 950, 520, Yellow), 50);
    EXPECT_GT(Count(shot, 1000, 400, 1120, 520, Yellow), 4000) << "the same sprite without it";
    // Three rows of four cells with a caption each in the 460 x 330 view.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            const int x = 125 + col * 110, y = 345 + row * 110;
            EXPECT_GT(Count(shot, x + 10, y + 30, x + 90, y + 70, Light), 40) << "cell " << row * 4 + col;
        }
}

}  // namespace
