// Runs the monster screenshots under Xvfb and checks that the damage number shows: bright digit pixels
// over the slime's head where there is only background without it, and the slime's green body below;
// and that the seal a summoner laid shows on the floor where it stood.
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
#include "tests/e2e/monsters/MonsterShotScene.h"
#include "tests/e2e/monsters/SummonerShotScene.h"

namespace {

using e2e::ScreenshotImage;
const auto Str = e2e::ColourText;

TEST(MonsterScreenshotE2E, TheDamageNumberFloatsOverTheSlime) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ScreenshotImage img;
    ASSERT_NO_FATAL_FAILURE(e2e::RunShotAndLoad(MONSTER_SHOT_EXE, "tamble_monster_", 8, img));

    const engine::Projection cam = monster_shot::Camera();
    const glm::vec2 head =
        glm::vec2(cam.WorldToScreenPoint(monster_shot::kSlimeAt + glm::vec3(0.f, 1.8f, 0.f)));
    // The brightest spot of the number's square: a white digit stroke.
    float brightest = 0.f;
    for (int dy = -30; dy <= 30; dy += 2)
        for (int dx = -40; dx <= 40; dx += 2) {
            const glm::vec3 c = img.Around(head + glm::vec2(dx, dy), 1);
            brightest = std::max(brightest, std::min({c.r, c.g, c.b}));
        }
    EXPECT_GT(brightest, 0.75f) << "no white digit around " << head.x << ", " << head.y;
    // The same height far to the side is the dark background.
    const glm::vec3 aside = img.Around(head + glm::vec2(300.f, 0.f), 6);
    EXPECT_LT(aside.r + aside.g + aside.b, 0.5f) << "background " << Str(aside);
    // The slime's body (green) under its number.
    const glm::vec3 body = img.Around(
        glm::vec2(cam.WorldToScreenPoint(monster_shot::kSlimeAt + glm::vec3(0.f, 0.45f, -0.5f))), 4);
    EXPECT_GT(body.g, body.r + 0.1f) << "body " << Str(body);
}

TEST(MonsterScreenshotE2E, TheSummonersSealLiesOnTheFloorWhereItStood) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ScreenshotImage img;
    ASSERT_NO_FATAL_FAILURE(e2e::RunShotAndLoad(SUMMONER_SHOT_EXE, "tamble_summoner_", 4, img));

    const engine::Projection cam = monster_shot::Camera();
    auto at = [&](glm::vec3 world) { return glm::vec2(cam.WorldToScreenPoint(world)); };
    auto violet = [](glm::vec3 c) { return c.b > c.g + 0.15f && c.r > c.g + 0.1f; };
    const glm::vec3 seal = img.Around(at(summoner_shot::kSealAt), 3);
    EXPECT_TRUE(violet(seal)) << "seal " << Str(seal);
    // Past its rim the floor is bare.
    const glm::vec3 bare =
        img.Around(at(summoner_shot::kSealAt + glm::vec3(-3.f * summoner_shot::kSealRadius, 0.f, 0.f)), 3);
    EXPECT_FALSE(violet(bare)) << "floor " << Str(bare);
}

}  // namespace
