// The booted game calls up through the interfaces the game's start-up installs: none is left with its
// null implementation, and on a developer's run through a room of each kind no call reaches a null one
// (each would log a warning, which fails the test).
#include <string>
#include <vector>

#include "app/state/HomeWindows.h"
#include "app/state/ShellWindows.h"
#include "dungeon/DungeonDialogs.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/HomeSwitch.h"
#include "dungeon/Room.h"
#include "dungeon/RoomPickups.h"
#include "framework/gameplay/random/RandomRunContext.h"
#include "hero/Hero.h"
#include "hero/HeroWindows.h"
#include "hero/HudLink.h"
#include "items/ItemUi.h"
#include "monsters/DamageNumbers.h"
#include "monsters/MonsterBombs.h"
#include "tables/ScenePoolSources.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/TemplateSource.h"

namespace walk {
namespace {

// Every interface a lower folder calls up through, by name. The windows that live in the first scene
// install themselves when they wake (an engine reset takes them away); the rest go in at start-up.
struct Slot {
    const char* name;
    bool (*isNull)();
    void (*uninstall)();
};
const Slot kSlots[] = {
    {"IItemUi", &ItemUi::IsNull, [] { ItemUi::Install(nullptr); }},
    {"IDungeonDialogs", &DungeonDialogs::IsNull, [] { DungeonDialogs::Install(nullptr); }},
    {"IDungeonWindows", &DungeonWindows::IsNull, [] { DungeonWindows::Install(nullptr); }},
    {"IDamageNumbers", &DamageNumbers::IsNull, [] { DamageNumbers::Install(nullptr); }},
    {"IHeroWindows", &HeroWindows::IsNull, [] { HeroWindows::Install(nullptr); }},
    {"IShellWindows", &ShellWindows::IsNull, [] { ShellWindows::Install(nullptr); }},
    {"IHomeWindows", &HomeWindows::IsNull, [] { HomeWindows::Install(nullptr); }},
    {"IRunContext", &framework::RandomRunContext::IsNull,
     [] { framework::RandomRunContext::Install(nullptr); }},
    {"IScenePoolSources", &ScenePoolSources::IsNull, [] { ScenePoolSources::Install(nullptr); }},
    {"IHomeSwitch", &HomeSwitch::IsNull, [] { HomeSwitch::Install(nullptr); }},
    {"IMonsterBombs", &MonsterBombs::IsNull, [] { MonsterBombs::Install(nullptr); }},
    {"IRoomPickups", &RoomPickups::IsNull, [] { RoomPickups::Install(nullptr); }},
    {"ITemplateSource", &TemplateSource::IsNull, [] { TemplateSource::Install(nullptr); }},
    {"IDungeonHud", [] { return HudLink::hud() == nullptr; }, [] {}},
    {"IMoveStick", [] { return HudLink::stick() == nullptr; }, [] {}},
    {"IGuider", [] { return HudLink::guider() == nullptr; }, [] {}},
};

class Wiring : public WalkFixture {};

TEST_F(Wiring, TheBootedGameReachesEveryInterfaceThroughItsRealImplementation) {
    // What an earlier start of this process installed does not count.
    for (const Slot& s : kSlots) s.uninstall();
    ASSERT_NO_FATAL_FAILURE(BootToTitle(true));
    for (const Slot& s : kSlots) EXPECT_FALSE(s.isNull()) << s.name << " is still its null implementation";

    ASSERT_NO_FATAL_FAILURE(StartFirstRun());
    Game::current()->ChangeToNewChapter(1);
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    const Room::SceneType kinds[] = {
        Room::SCENE_TYPE_NORMAL,    Room::SCENE_TYPE_TREASURE,       Room::SCENE_TYPE_SHOP,
        Room::SCENE_TYPE_CHALLENGE, Room::SCENE_TYPE_ROLLING,        Room::SCENE_TYPE_HIDE,
        Room::SCENE_TYPE_HOT_WAX,   Room::SCENE_TYPE_BOSS_CHALLENGE, Room::SCENE_TYPE_BOSS};
    std::vector<int> entered;
    for (Room::SceneType kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        if (!e2e::FirstRoomOfKind(kind)) continue;
        ASSERT_TRUE(gameboot::EnterRoomOfKind(kind)) << "the room did not load";
        if (Hero* hero = Hero::instance.get()) {
            // The walk is about the calls the rooms make, not about surviving their monsters.
            hero->SetGodFrontNumber(1);
            hero->SetGodBackNumber(1);
        }
        Frames(40);  // the pickups, goods and models arrive
        entered.push_back(static_cast<int>(kind));
    }
    EXPECT_GE(entered.size(), 3u)
        << "chapter 1 of the first run has a normal room, a treasure room and a shop";
    for (const Slot& s : kSlots)
        EXPECT_FALSE(s.isNull()) << s.name << " went back to its null implementation";
}

}  // namespace
}  // namespace walk
