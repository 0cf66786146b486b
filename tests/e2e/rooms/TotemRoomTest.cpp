// A totem in a chapter 3 room of a real run: it shields the room's other monsters while it stands, the
// hero can leave and come back while it does, and its fall takes the shield back; the run ends cleanly.
#include <algorithm>
#include <vector>

#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/Log.h"
#include "framework/gameplay/avatar/BuffEventProcesser.h"
#include "monsters/MonsterData.h"
#include "table.pb.h"
#include "tests/e2e/rooms/RoomSteps.h"
#include "tests/e2e/walk/WalkFixture.h"

namespace walk {
namespace {

constexpr uint32_t kTotemRow = 300070;

bool FieldsTotem(const Room& room) {
    if (!room.sTbl()) return false;
    const auto& list = room.sTbl()->monster_list();
    return std::any_of(list.begin(), list.end(), [](const auto& m) { return m.id() == kTotemRow; });
}

// A normal room of the chapter whose design row fields the totem; when the chapter drew none, the first
// normal room takes the row that does.
Room* TotemRoom() {
    Chapter* chapter = Game::current()->curChapter();
    Room* first = nullptr;
    for (int y = 0; y < chapter->roomArray->Height(); ++y)
        for (int x = 0; x < chapter->roomArray->Width(); ++x) {
            auto r = (*chapter->roomArray)[Vec(x, y)];
            if (!r || r->sceneType() != Room::SCENE_TYPE_NORMAL) continue;
            if (FieldsTotem(*r)) return r.get();
            if (!first) first = r.get();
        }
    if (!first) return nullptr;
    first->SetTableID(1);
    return FieldsTotem(*first) ? first : nullptr;
}

void Go(Vec pos) {
    ASSERT_TRUE(Game::current()->ChangeRoom(pos));
    ASSERT_GT(WalkFixture::RunUntil(Shown, 600), 0) << "the room did not load";
}

MonsterData* Totem(Room& room) {
    for (MonsterData* md : room.enemyDataListCopy())
        if (md && md->mTbl.id() == kTotemRow) return md;
    return nullptr;
}

// The room's other live monsters and how many of them carry the totem's buff.
std::pair<int, int> Shielded(Room& room, uint32_t buff) {
    int others = 0, shielded = 0;
    for (MonsterData* md : room.enemyDataListCopy()) {
        if (!md || md->mTbl.id() == kTotemRow || !md->hp || md->hp->Current() <= 0) continue;
        ++others;
        if (md->getBufById(buff)) ++shielded;
    }
    return {others, shielded};
}

TEST_F(WalkFixture, ATotemShieldsItsRoomWhileItStandsAndTheHeroCanLeaveAndComeBack) {
    BootToTitle();
    StartFirstRun();
    Game::current()->ChangeToNewChapter(3);
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    const Vec start = Game::current()->curPos;
    Room* room = TotemRoom();
    ASSERT_TRUE(room) << "chapter 3 has a normal room row that fields the totem";
    const Vec at = room->pos;
    Go(at);
    ASSERT_EQ(CurRoom(), room);
    ASSERT_GT(RunUntil([&] { return Totem(*room) && Totem(*room)->LiveAvatar(); }, 300), 0)
        << "the room's own loading brings the totem";
    const uint32_t buff = Totem(*room)->mTbl.buffid();
    ASSERT_NE(buff, 0u);
    Frames(10);
    auto [others, shielded] = Shielded(*room, buff);
    ASSERT_GT(others, 0);
    EXPECT_EQ(shielded, others) << "every other monster of the room carries the totem's shield";

    // Out while the totem stands, and back: the room loads its monsters again, the new totem shields
    // them and the gone one's records are not heard.
    Go(start);
    Frames(30);
    Go(at);
    ASSERT_GT(RunUntil([&] { return Totem(*room) && Totem(*room)->LiveAvatar(); }, 300), 0);
    Frames(10);
    std::tie(others, shielded) = Shielded(*room, buff);
    EXPECT_EQ(shielded, others) << "after coming back";

    MonsterData* totem = Totem(*room);
    totem->hp->SetCurrent(0);
    Frames(30);
    std::tie(others, shielded) = Shielded(*room, buff);
    EXPECT_GT(others, 0) << "the others outlive the totem";
    EXPECT_EQ(shielded, 0) << "the totem's fall takes its shield back";

    // Out of the room with the others standing, and the run goes on to the next chapter.
    Go(start);
    Frames(30);
    Game::current()->ChangeToNewChapter(4);
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    Frames(30);
}

}  // namespace
}  // namespace walk
