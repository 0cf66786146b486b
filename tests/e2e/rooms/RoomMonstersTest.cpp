// The monsters of a normal room in a real run: they appear on entering, and the last death clears the
// room and opens its doors; a cleared room entered again spawns none.
#include <vector>

#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/LevelMarkers.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/HitBox.h"
#include "framework/scene/Level.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"
#include "table.pb.h"
#include "tests/e2e/rooms/RoomSteps.h"
#include "tests/e2e/walk/WalkFixture.h"

namespace walk {
namespace {

int RowMonsterCount(const Room& room) {
    int n = 0;
    for (const auto& info : room.sTbl()->monster_list()) n += static_cast<int>(info.count());
    return n;
}

TEST_F(WalkFixture, TheFirstNormalRoomFightsItsMonstersAndOpensWhenTheLastDies) {
    BootToTitle();
    engine::Log::Capture cap;
    StartFirstRun();
    const framework::Direction toNormal = NormalNeighbour();
    ASSERT_NE(toNormal, framework::Direction::None()) << "the start room has a normal neighbour";
    Enter(toNormal);
    Room* room = CurRoom();
    ASSERT_EQ(room->sceneType(), Room::SCENE_TYPE_NORMAL);
    ASSERT_TRUE(room->sTbl());
    // The level's monster markers ask for one monster of the chapter each; without markers the first
    // runs take the design row's monsters.
    const std::vector<MonsterConfig*> markers = MonsterConfig::Live();
    int expected = RowMonsterCount(*room);
    if (!markers.empty()) {
        for (MonsterConfig* mk : markers) ASSERT_TRUE(mk->modelName.empty());
        expected = static_cast<int>(markers.size());
    }
    ASSERT_GT(expected, 0);
    EXPECT_EQ(room->EnemyDataCount(), expected);
    EXPECT_FALSE(room->passed);
    EXPECT_FALSE(room->IsGateShowed());
    EXPECT_EQ(OpenDoors(), 0) << "closed while monsters live";
    ASSERT_FALSE(room->aiRunning);
    // The room's AI starts one second after its load end, with the monsters in place.
    ASSERT_GT(RunUntil([room] { return room->aiRunning; }, 100), 0);
    EXPECT_EQ(room->EnemyDataCount(), expected);

    const int64_t savesBefore = Game::current()->saveCount;
    // One of the hero's own skill hit boxes lands each blow.
    framework::HitBox* blow = nullptr;
    ASSERT_GT(RunUntil(
                  [&] {
                      for (framework::HitBox* hb :
                           MainAvatar()->gameObject()->GetComponentsInChildren<framework::HitBox>(true))
                          if (hb->skillInfo) blow = hb;
                      return blow != nullptr;
                  },
                  200),
              0)
        << "the hero's skills never loaded";
    for (int alive = expected; alive > 0; --alive) {
        ASSERT_EQ(room->EnemyDataCount(), alive);
        MonsterData* md = room->enemyDataListCopy().front();
        for (int hit = 0; hit < 200 && md->LiveAvatar() && !md->LiveAvatar()->Dead(); ++hit) {
            md->LiveAvatar()->OnDamage(MainAvatar(), blow, 0);
            Frames(1);
        }
        EXPECT_EQ(room->EnemyDataCount(), alive - 1);
        EXPECT_EQ(room->passed, alive == 1) << "only the last death clears the room";
        EXPECT_EQ(OpenDoors() > 0, alive == 1);
    }
    EXPECT_TRUE(room->passed);
    EXPECT_TRUE(room->IsGateShowed());
    EXPECT_GT(OpenDoors(), 0) << "the doors open once the room is cleared";
    EXPECT_GT(Game::current()->saveCount, savesBefore);

    // Back out and in again: a cleared room spawns nothing and stays open.
    Enter(toNormal.Rotate180());
    Enter(toNormal);
    EXPECT_EQ(CurRoom(), room);
    EXPECT_EQ(room->EnemyDataCount(), 0);
    EXPECT_GT(OpenDoors(), 0);
    Frames(60);
    EXPECT_EQ(room->EnemyDataCount(), 0);
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace walk
