#pragma once

// The first fighting room of a real run, entered from the first room, its monsters awake.
#include "app/Game.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "framework/avatar/AvatarBase.h"
#include "monsters/MonsterData.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/walk/WalkFixture.h"

namespace walk {

class FightRoom : public WalkFixture {
protected:
    void SetUp() override {
        WalkFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(BootIntoFirstRunWithHero());
        ASSERT_NO_FATAL_FAILURE(EnterFightingRoom());
    }
    // The first fighting room of the current chapter, its monsters awake.
    static void EnterFightingRoom() {
        const Vec pos = e2e::PosOfFirstRoom(Room::SCENE_TYPE_NORMAL);
        ASSERT_NE(pos, Vec(-1, -1)) << "the floor has no fighting room";
        Gate::lastTeleportDir = framework::Direction::None();
        if (Game::current()->curPos != pos) {
            ASSERT_TRUE(Game::current()->ChangeRoom(pos));
            ASSERT_GT(RunUntil(InDungeon, 600), 0);
        }
        ASSERT_GT(RunUntil([] { return CurRoom()->aiRunning; }, 200), 0);
        ASSERT_GT(CurRoom()->EnemyDataCount(), 0);
    }
    static Room* CurRoom() { return Game::current()->curRoom(); }
    static framework::AvatarBase* FirstMonster() {
        for (MonsterData* md : CurRoom()->enemyDataListCopy())
            if (framework::AvatarBase* a = md ? md->LiveAvatar() : nullptr; a && !a->Dead()) return a;
        return nullptr;
    }
};

}  // namespace walk
