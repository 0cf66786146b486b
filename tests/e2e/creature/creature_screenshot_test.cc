// Runs the creature screenshot under Xvfb and checks it: the creature's body shows the hurt tint where
// the camera puts it, its blob shadow darkens the floor at its feet, and the rest of the floor is plain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "tests/e2e/ScreenshotImage.h"
#include "tests/e2e/ShotRun.h"
#include "tests/e2e/creature/CreatureShotScene.h"

namespace {

using e2e::ScreenshotImage;
const auto Str = e2e::ColourText;

TEST(CreatureScreenshotE2E, CreatureShowsWithItsShadowAndHurtTint) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ScreenshotImage img;
    ASSERT_NO_FATAL_FAILURE(e2e::RunShotAndLoad(CREATURE_SHOT_EXE, "tamble_creature_", 20, img));

    const engine::Projection cam = creature_shot::Camera();
    auto at = [&](glm::vec3 world, int r = 3) {
        return img.Around(glm::vec2(cam.WorldToScreenPoint(world)), r);
    };
    const glm::vec3 c = creature_shot::kCreatureAt;

    // The floor beside the creature: light grey.
    const glm::vec3 floor = at(c + glm::vec3(2.5f, 0.f, -1.f), 5);
    EXPECT_GT(floor.g, 0.35f) << "floor " << Str(floor);
    EXPECT_LT(std::abs(floor.r - floor.g), 0.1f) << "floor " << Str(floor);
    // The body (green) under a red hurt tint: red is its strongest channel, and it is not the floor.
    const glm::vec3 body = at(c + glm::vec3(0.f, 1.0f, -0.5f), 4);
    EXPECT_GT(body.r, body.b + 0.15f) << "body " << Str(body);
    EXPECT_GT(body.r, 0.4f) << "body " << Str(body);
    EXPECT_GT(glm::length(body - floor), 0.2f) << "body " << Str(body) << " floor " << Str(floor);
    // The blob shadow in front of the feet: clearly darker than the open floor.
    const glm::vec3 shadow = at(c + glm::vec3(0.f, 0.02f, -0.62f), 2);
    EXPECT_LT(shadow.g, floor.g - 0.12f) << "shadow " << Str(shadow) << " floor " << Str(floor);
    // The background above the scene is the camera's clear colour.
    const glm::vec3 sky = img.Around({640.f, 710.f}, 4);
    EXPECT_LT(sky.r + sky.g + sky.b, 0.4f) << "sky " << Str(sky);
}

}  // namespace
