// Runs the UI sample in a virtual X display and checks that the confirmation's question, its button
// captions and the toast behind it came out as text: inked strokes over their dark panels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>  // through the system include path: no warnings from it

#include "tests/e2e/XvfbRun.h"

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    float Luma(int x, int y) const {
        const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.f;
    }
};

struct Ink {
    int bright = 0;       // pixels much lighter than the panel
    int transitions = 0;  // dark-to-light changes along the rows: strokes, not a filled box
    int area = 0;
};

// Region in screen pixels from the top-left corner.
Ink Measure(const Image& img, int x0, int y0, int x1, int y1, float threshold = 0.6f) {
    Ink ink;
    for (int y = y0; y < y1; ++y) {
        bool wasBright = false;
        for (int x = x0; x < x1; ++x) {
            bool bright = img.Luma(x, y) > threshold;
            ink.bright += bright;
            ink.transitions += bright && !wasBright;
            wasBright = bright;
            ++ink.area;
        }
    }
    return ink;
}

TEST(UiScreenshot, ConfirmationOverToastShowsItsTexts) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    std::filesystem::create_directories(UI_SHOT_DIR);
    const std::string png = std::string(UI_SHOT_DIR) + "/confirm_over_toast.png";
    std::filesystem::remove(png);
    const std::string cmd = e2e::XvfbCommand(UI_SAMPLE_EXE) + " --frames 20 --data-dir " + UI_SHOT_DIR +
                            "/data --screenshot " + png;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Image img;
    int n = 0;
    unsigned char* data = stbi_load(png.c_str(), &img.w, &img.h, &n, 4);
    ASSERT_NE(data, nullptr) << png;
    img.px.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
    stbi_image_free(data);
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);

    // The question: two lines inside the 540 x 180 box 50 above the panel's centre.
    Ink question = Measure(img, 370, 220, 910, 400);
    EXPECT_GT(question.bright, question.area / 100) << "the question is not blank";
    EXPECT_LT(question.bright, question.area / 2) << "strokes, not a lit box";
    EXPECT_GT(question.transitions, 150) << "many separate strokes: characters";
    // The captions on the two buttons.
    for (int x0 : {400, 660}) {
        Ink caption = Measure(img, x0, 432, x0 + 220, 508);
        EXPECT_GT(caption.transitions, 10) << "button at " << x0;
    }
    // The toast above the dialog, dimmed by the dialog's mask.
    Ink toast = Measure(img, 320, 62, 960, 158, 0.3f);
    EXPECT_GT(toast.transitions, 60) << "toast text";
    // The dimming mask darkens the scene around the panel, and the panel itself is not white.
    EXPECT_LT(img.Luma(100, 400), 0.3f);
    EXPECT_LT(img.Luma(350, 200), 0.4f);
}

}  // namespace
