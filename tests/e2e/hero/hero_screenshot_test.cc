// Runs the hero screenshot under Xvfb and checks it: the ground marker tints the floor red over
// its footprint and not beyond, and the god shield tints the space around the hero.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "tests/e2e/ScreenshotImage.h"
#include "tests/e2e/ShotRun.h"
#include "tests/e2e/XvfbRun.h"
#include "tests/e2e/hero/HeroShotScene.h"

namespace {

using e2e::ScreenshotImage;
const auto Str = e2e::ColourText;

TEST(HeroScreenshotE2E, TheMarkerAndTheShieldShow) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ScreenshotImage img;
    ASSERT_NO_FATAL_FAILURE(e2e::RunShotAndLoad(HERO_SHOT_EXE, "tamble_hero_", 10, img));

    const engine::Projection cam = hero_shot::Camera();
    auto at = [&](glm::vec3 world, int r = 3) {
        return img.Around(glm::vec2(cam.WorldToScreenPoint(world)), r);
    };
    const glm::vec3 m = hero_shot::kMarkerAt;
    const glm::vec3 floor = at(m + glm::vec3(1.5f, 0.f, -1.5f), 5);  // in front of the marker
    EXPECT_GT(floor.g, 0.35f) << "floor " << Str(floor);
    const glm::vec3 inside = at(m + glm::vec3(1.5f, 0.f, 0.f), 5);
    EXPECT_GT(inside.r, inside.g + 0.15f) << "marker " << Str(inside);
    const glm::vec3 past = at(m + glm::vec3(hero_shot::kMarkerLength + 0.6f, 0.f, 0.f), 3);
    EXPECT_LT(std::abs(past.r - past.g), 0.1f) << "beyond the marker " << Str(past);
    // Inside the shield beside the body: the shield's gold over the floor, not the plain floor.
    const glm::vec3 shielded = at(hero_shot::kHeroAt + glm::vec3(1.0f, 1.0f, 0.f), 3);
    EXPECT_GT(shielded.r, shielded.b + 0.1f) << "shield " << Str(shielded);
    EXPECT_GT(glm::length(shielded - floor), 0.08f) << "shield " << Str(shielded) << " floor " << Str(floor);
}

}  // namespace
