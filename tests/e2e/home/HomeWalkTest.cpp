// The home level as the hero walks it: he stands on its floor at his home spot, and the arrow keys take
// him through the north door to the hero window.
#include <glm/geometric.hpp>

#include "HomeFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "menus/CharUpgrade.h"

using namespace Tamble;
using hometest::HomeFixture;

namespace {

glm::vec3 HeroAt() {
    return framework::AvatarBase::mainAvatar->transform()->position();
}

// Whether the level's floor lies under the hero's feet (a hero walking off it keeps his height).
bool OnFloor() {
    for (const auto& hit : engine::Physics::RaycastAll(HeroAt() + glm::vec3(0, 0.5f, 0), glm::vec3(0, -1, 0), 2.f,
                                                       engine::Physics::AllLayers,
                                                       engine::QueryTriggerInteraction::Ignore))
        if (hit.collider && hit.collider->gameObject()->name == "Floor") return true;
    return false;
}

TEST_F(HomeFixture, TheHeroStandsOnTheHomeFloorAndWalksThroughTheNorthDoorToTheHeroWindow) {
    ASSERT_NO_FATAL_FAILURE(ComeHome());
    ASSERT_TRUE(framework::AvatarBase::mainAvatar);
    const glm::vec3 spot = HomeState::kHeroPos;
    EXPECT_LT(glm::distance(HeroAt(), spot), 0.05f);
    // Two seconds untouched: he does not drift.
    Frames(100);
    EXPECT_TRUE(OnFloor()) << "no floor under the hero's home spot";
    EXPECT_LT(glm::distance(HeroAt(), spot), 0.3f);

    framework::Level* level = framework::Level::Instance.get();
    ASSERT_TRUE(level && level->gateTop);
    const float doorX = level->gateTop->transform()->position().x;
    CharUpgrade* heroWindow = CharUpgrade::Instance();
    ASSERT_FALSE(heroWindow->IsVisible());
    // Up held; right held too until he is in line with the door, as a player steers.
    engine::ScriptedInput::PressKey(engine::KeyCode::UpArrow);
    bool steering = false;
    const int walked = RunUntil(
        [&] {
            const bool wantRight = HeroAt().x < doorX - 0.3f;
            if (wantRight != steering) {
                steering = wantRight;
                if (wantRight)
                    engine::ScriptedInput::PressKey(engine::KeyCode::RightArrow);
                else
                    engine::ScriptedInput::ReleaseKey(engine::KeyCode::RightArrow);
            }
            if (!OnFloor()) return true;
            return heroWindow->IsVisible();
        },
        600);
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::UpArrow);
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::RightArrow);
    ASSERT_GT(walked, 0) << "the hero window never opened; the hero stopped at " << HeroAt().x << ", "
                         << HeroAt().z;
    EXPECT_TRUE(OnFloor()) << "the hero walked off the floor at " << HeroAt().x << ", " << HeroAt().z;
    EXPECT_TRUE(heroWindow->IsVisible());
    EXPECT_GT(HeroAt().z, spot.z + 10.f) << "he walked the length of the floor";
}

}  // namespace
