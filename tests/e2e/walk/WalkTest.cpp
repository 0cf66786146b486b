// A new player's first floor, in-process: the first room loads with its doors, the hero stands by
// the stated door, a door takes him to the next room.
#include <cstdio>
#include <string_view>
#include <vector>

#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/scene/Level.h"
#include "hero/HudLink.h"
#include "tests/e2e/walk/WalkFixture.h"

namespace walk {
namespace {

framework::AvatarBase* MainAvatar() {
    return framework::AvatarBase::mainAvatar.get();
}

Gate* GateAt(int index) {
    framework::Level* level = framework::Level::Instance.get();
    if (!level || index >= static_cast<int>(level->gateList.size())) return nullptr;
    return level->gateList[index] ? level->gateList[index]->GetComponent<Gate>() : nullptr;
}

TEST_F(WalkFixture, TheHeroWalksThroughTheEastDoorIntoTheNextRoom) {
    BootToTitle();
    engine::Log::Capture cap;
    StartFirstRun();
    const auto& game = Game::current();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->curPos, Vec(3, 2));
    ASSERT_TRUE(MainAvatar());
    // No door used yet: the hero stands one step inside the west door.
    const glm::vec3 west = GateAt(3)->transform()->position();
    EXPECT_NEAR(MainAvatar()->transform()->position().x, west.x + 1.5f, 1e-3f);
    EXPECT_NEAR(MainAvatar()->transform()->position().z, west.z, 1e-3f);

    // The loaded room shows the HUD with control given.
    ASSERT_TRUE(HudLink::hud());
    EXPECT_TRUE(HudLink::hud()->IsShown());
    EXPECT_TRUE(HudLink::hud()->CanControl());
    // Its seed label shows the run's seed, eight upper-case hexadecimal digits.
    ASSERT_TRUE(game->gameRandom && HudLink::hud()->seedNumber());
    char seed[16];
    std::snprintf(seed, sizeof(seed), "%08X", static_cast<uint32_t>(game->gameRandom->GameSeed()));
    EXPECT_EQ(HudLink::hud()->seedNumber()->text(), seed);

    std::vector<std::string> steps;
    GameStateManager::Instance()->onSwitchStep.Add(this, "steps",
                                                   [&steps](std::string_view s) { steps.emplace_back(s); });
    const int64_t savesBefore = game->saveCount;
    // The right arrow held: the hero runs east until the door starts the switch.
    engine::ScriptedInput::PressKey(engine::KeyCode::RightArrow);
    const int walked = RunUntil([] { return GameStateManager::Instance()->IsLoading(); }, 400);
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::RightArrow);
    ASSERT_GT(walked, 0) << "the east door never took the hero";
    EXPECT_EQ(game->curPos, Vec(4, 2));
    EXPECT_GT(game->saveCount, savesBefore);
    auto saved = Game::LoadSaveFile();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->curPos, Vec(4, 2));
    ASSERT_GT(RunUntil(InDungeon, 400), 0);
    // Entered by the east door: one step inside the new room's west door.
    ASSERT_TRUE(MainAvatar());
    const glm::vec3 entry = GateAt(3)->transform()->position();
    EXPECT_NEAR(MainAvatar()->transform()->position().x, entry.x + 1.5f, 1e-3f);
    EXPECT_NEAR(MainAvatar()->transform()->position().z, entry.z, 1e-3f);
    EXPECT_TRUE(HudLink::hud()->IsShown() && HudLink::hud()->CanControl())
        << "the next room gives control back";
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "UnloadBundles"), 0)
        << "room to room keeps every bundle";
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "UnloadScenes"), 1);
    EXPECT_GT(MainAvatar()->transform()->position().x, entry.x) << "inside the room";
    // Two rooms without a warning: neither the hero before its model has arrived nor the sprite props
    // of a room have animation states to miss.
    for (const auto& l : cap.lines()) EXPECT_EQ(l.level, engine::LogLevel::Info) << l.text;
    GameStateManager::Instance()->onSwitchStep.RemoveOwner(this);
}

}  // namespace
}  // namespace walk
