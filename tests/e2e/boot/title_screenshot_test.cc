// The title screen under xvfb: the real executable writes its 200th frame; the logo and the title
// window must both be on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>  // through the system include path: no warnings from it

namespace {

namespace fs = std::filesystem;

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

// Pixels of a rectangle (top-left origin) that pass `pick`.
template <class F>
int Count(const Image& img, int x0, int y0, int x1, int y1, F pick) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pick(img.at(x, y))) ++n;
    return n;
}

TEST(TitleScreenshot, ShowsTheLogoAndTheTitleWindow) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    const fs::path dir = fs::temp_directory_path() / ("tamble_title_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "prefs.json") << R"({"PrivacyState": 1})";  // no consent dialog over it
    const fs::path shot = dir / "title.png";
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' " + std::string(TAMBLE_EXE) +
                            " --frames 200 --data-dir " + (dir / "data").string() + " --screenshot " +
                            shot.string() + " > " + dir.string() + "/log.txt 2>&1";
    std::system(cmd.c_str());
    Image img;
    int comp = 0;
    unsigned char* data = stbi_load(shot.string().c_str(), &img.w, &img.h, &comp, 4);
    ASSERT_NE(data, nullptr) << "no screenshot; see " << dir / "log.txt";
    img.rgba.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
    stbi_image_free(data);
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);
    // The logo: bright yellow blocks in the upper middle of the picture.
    const int logo = Count(img, 440, 40, 840, 300,
                           [](const unsigned char* p) { return p[0] > 180 && p[1] > 180 && p[2] < 140; });
    EXPECT_GT(logo, 5000) << "the logo area is blank";
    // The start button: green with a light caption.
    const int button =
        Count(img, 470, 440, 810, 520, [](const unsigned char* p) { return p[1] > p[0] + 40; });
    const int caption = Count(img, 470, 440, 810, 520,
                              [](const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; });
    EXPECT_GT(button, 10000) << "the title window's start button is missing";
    EXPECT_GT(caption, 100) << "the start button has no caption";
    fs::remove_all(dir);
}

}  // namespace
