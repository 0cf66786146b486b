// Runs the windowed sample scene under Xvfb and checks its screenshot: not blank, and the scene's
// colours where the camera puts each object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>  // through the system include path: no warnings from it

#include <glm/gtc/quaternion.hpp>

#include "engine/render/Projection.h"
#include "tests/e2e/ScreenshotImage.h"
#include "tests/e2e/XvfbRun.h"

namespace {

using Image = e2e::ScreenshotImage;
const auto Str = e2e::ColourText;

// The camera of content/scenes/sample_render.json.
engine::Projection SceneCamera() {
    engine::Projection p;
    p.fieldOfView = 50.0f;
    p.targetSize = {1280, 720};
    glm::quat q(glm::radians(glm::vec3(55, 0, 0)));
    p.position = {0, 11, -9};
    p.forward = q * glm::vec3(0, 0, 1);
    p.up = q * glm::vec3(0, 1, 0);
    return p;
}

}  // namespace

TEST(RenderScreenshotE2E, SampleSceneShowsItsColoursWhereExpected) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    auto shot =
        std::filesystem::temp_directory_path() / ("tamble_render_e2e_" + std::to_string(getpid()) + ".png");
    std::filesystem::remove(shot);
    std::string cmd = e2e::XvfbCommand(RENDER_SAMPLE_EXE) + " --screenshot " + shot.string() +
                      " --frames 20 > " + shot.string() + ".log 2>&1";
    int rc = std::system(cmd.c_str());
    ASSERT_EQ(rc, 0) << "runner failed, see " << shot.string() << ".log";
    ASSERT_TRUE(std::filesystem::exists(shot));

    Image img;
    int comp = 0;
    stbi_uc* data = stbi_load(shot.string().c_str(), &img.w, &img.h, &comp, 4);
    ASSERT_NE(data, nullptr);
    img.px.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
    stbi_image_free(data);
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);

    // Not blank: many distinct colours over a coarse grid.
    std::set<uint32_t> colours;
    for (int y = 0; y < img.h; y += 16)
        for (int x = 0; x < img.w; x += 16) {
            glm::vec3 c = img.At(x, y) * 255.0f;
            colours.insert((uint32_t(c.r) >> 3) << 10 | (uint32_t(c.g) >> 3) << 5 | (uint32_t(c.b) >> 3));
        }
    EXPECT_GT(colours.size(), 20u);

    engine::Projection cam = SceneCamera();
    auto screenOf = [&](glm::vec3 world) { return glm::vec2(cam.WorldToScreenPoint(world)); };
    const float overlay = 0.75f;  // a 25% black overlay covers the frame

    // The unlit red box is exact: its colour times the overlay.
    glm::vec3 red = img.Around(screenOf({-2.5f, 1.5f, -0.2f}));
    EXPECT_NEAR(red.r, 0.9f * overlay, 0.04f) << Str(red);
    EXPECT_NEAR(red.g, 0.1f * overlay, 0.04f) << Str(red);
    EXPECT_NEAR(red.b, 0.1f * overlay, 0.04f) << Str(red);

    struct Dominant {
        const char* what;
        glm::vec3 where;
        int channel;  // the strongest channel there
    };
    const Dominant dominant[] = {
        {"green floor", {-4.0f, 0.0f, -3.5f}, 1},
        {"green floor right", {4.5f, 0.0f, -3.0f}, 1},
        {"blue sphere", {2.5f, 1.0f, -0.5f}, 2},
        {"yellow capsule", {0.0f, 1.5f, 2.3f}, 0},
    };
    for (const auto& d : dominant) {
        glm::vec3 c = img.Around(screenOf(d.where));
        for (int ch = 0; ch < 3; ++ch) {
            if (ch == d.channel) continue;
            EXPECT_GT(c[d.channel], c[ch] + 0.05f) << d.what << " " << Str(c);
        }
    }
    // The capsule's red and green are both strong (yellow), blue weak.
    glm::vec3 capsule = img.Around(screenOf({0.0f, 1.5f, 2.3f}));
    EXPECT_GT(capsule.g, capsule.b + 0.2f) << Str(capsule);
    // The wall is grey (all channels close) and lit.
    glm::vec3 wall = img.Around(screenOf({-1.0f, 1.5f, 5.0f}));
    EXPECT_LT(std::abs(wall.r - wall.b), 0.12f) << Str(wall);
    EXPECT_GT(wall.r, 0.15f) << Str(wall);

    // The fire: additive orange particles above their emitter, brighter in red than the floor.
    glm::vec3 fire = img.Around(screenOf({0.0f, 1.0f, -1.5f}), 6);
    glm::vec3 floorNear = img.Around(screenOf({-1.5f, 0.0f, -3.5f}), 6);
    EXPECT_GT(fire.r, floorNear.r + 0.1f) << "fire " << Str(fire) << " floor " << Str(floorNear);
    EXPECT_GT(fire.r, fire.b) << Str(fire);

    std::filesystem::remove(shot);
    std::filesystem::remove(shot.string() + ".log");
}

// The game executable's own --screenshot path: under xvfb it writes a PNG of the window at the last frame.
TEST(RenderScreenshotE2E, GameExecutableWritesAScreenshot) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    if (!std::filesystem::exists(TAMBLE_EXE)) GTEST_SKIP() << "the game executable is not built";
    auto dir =
        std::filesystem::temp_directory_path() / ("tamble_render_e2e_data_" + std::to_string(getpid()));
    auto shot = dir / "shot.png";
    std::filesystem::create_directories(dir);
    std::string cmd = e2e::XvfbCommand(TAMBLE_EXE) + " --data-dir " + dir.string() + " --screenshot " +
                      shot.string() + " --frames 3 > " + dir.string() + "/run.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << dir.string() << "/run.log";
    int w = 0, h = 0, comp = 0;
    ASSERT_EQ(stbi_info(shot.string().c_str(), &w, &h, &comp), 1);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    std::filesystem::remove_all(dir);
}
