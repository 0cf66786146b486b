// A normal room of chapter 1 in a real run: its monsters close it, their deaths open it and pay the
// rewards, a coin is collected on touch, and after a save and a restart the room is passed with its
// items where they lay. The drops of one seed are a golden list.
#include <string>
#include <vector>

#include "dungeon/BombAvatar.h"
#include "dungeon/BreakableFragment.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/HitBox.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemBase.h"
#include "items/ItemData.h"
#include "monsters/MonsterData.h"
#include "table.pb.h"
#include "tests/e2e/rooms/RoomSteps.h"
#include "tests/e2e/walk/WalkFixture.h"

namespace walk {
namespace {

void KillAll(Room* room) {
    framework::HitBox* blow = nullptr;
    ASSERT_GT(WalkFixture::RunUntil(
                  [&] {
                      for (framework::HitBox* hb :
                           MainAvatar()->gameObject()->GetComponentsInChildren<framework::HitBox>(true))
                          if (hb->skillInfo) blow = hb;
                      return blow != nullptr;
                  },
                  200),
              0);
    for (int guard = 0; guard < 50 && room->EnemyDataCount() > 0; ++guard) {
        MonsterData* md = room->enemyDataListCopy().front();
        for (int hit = 0; hit < 200 && md->LiveAvatar() && !md->LiveAvatar()->Dead(); ++hit) {
            md->LiveAvatar()->OnDamage(MainAvatar(), blow, 0);
            WalkFixture::Frames(1);
        }
    }
}

struct Drop {
    uint32_t id;
    glm::vec3 pos;
};

std::vector<Drop> Items(const Room& room) {
    std::vector<Drop> out;
    for (const auto& item : room.itemDataList) out.push_back({item->tableID(), item->pos});
    return out;
}

std::vector<uint32_t> Ids(const std::vector<Drop>& drops) {
    std::vector<uint32_t> ids;
    for (const Drop& d : drops) ids.push_back(d.id);
    return ids;
}

class RoomLoot : public WalkFixture {
protected:
    // The first run, moved on to chapter 1, standing in the start room's first normal neighbour.
    Room* EnterFightRoom(uint64_t seed) {
        BootToTitle();
        StartFirstRun();
        engine::Random::Seed(seed);  // the unseeded draws too, so one seed is one run
        Game::current()->ChangeToNewChapter(1);
        EXPECT_GT(RunUntil(InDungeon, 400), 0);
        toNormal = NormalNeighbour();
        EXPECT_NE(toNormal, framework::Direction::None());
        Enter(toNormal);
        return CurRoom();
    }
    // Shuts the game down and boots it again on the same data folder, continuing the saved run.
    void RestartAndContinue() {
        engine::Engine::Instance().Shutdown();
        engine::Engine::Instance().Reset();
        booted = false;
        BootToTitle();
        StartWindow::Instance()->ContinueGame();
        ASSERT_GT(RunUntil(InDungeon, 600), 0);
        Frames(40);  // the stored pickups hop in place
    }
    framework::Direction toNormal = framework::Direction::None();
};

TEST_F(RoomLoot, ClearingPaysTheRewardsAndTheRoomComesBackAsItWasSaved) {
    Room* room = EnterFightRoom(20261228);
    ASSERT_TRUE(room);
    ASSERT_EQ(room->sceneType(), Room::SCENE_TYPE_NORMAL);
    engine::Log::Capture cap;
    const int expected = room->EnemyDataCount();
    ASSERT_GT(expected, 0);
    EXPECT_FALSE(room->IsGateShowed());
    EXPECT_EQ(OpenDoors(), 0);
    ASSERT_GT(RunUntil([room] { return room->aiRunning; }, 100), 0);
    const size_t before = room->itemDataList.size();
    KillAll(room);
    ASSERT_EQ(room->EnemyDataCount(), 0);
    EXPECT_TRUE(room->passed);
    EXPECT_GT(OpenDoors(), 0);
    ASSERT_GT(room->itemDataList.size(), before) << "clearing dropped nothing";
    const std::vector<Drop> all = Items(*room);
    const std::vector<Drop> rewards(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    // Room 2 of chapter index 1 in the first run pays the two fixed items, then 1 or 2 gold and maybe
    // an attribute item (engine random), and by 3 in 101 a fragment.
    if (room->roomID == 2) {
        ASSERT_GE(rewards.size(), 3u);
        EXPECT_EQ(rewards[0].id, 22013u);
        EXPECT_EQ(rewards[1].id, 23011u);
    }
    for (size_t i = before; i < room->itemDataList.size(); ++i)
        EXPECT_NE(ItemBase::Of(room->itemDataList[i].get()), nullptr) << "every reward lies as a pickup";
    Frames(40);  // the pickups land

    // A coin lying beside the hero is collected on touch, once it has landed.
    HeroData* hero = Game::curHeroData();
    const int coins = hero->coin();
    const glm::vec3 at = MainAvatar()->transform()->position() + glm::vec3(1.5f, 0.f, 0.f);
    const auto coin = Room::DropItem(Table::ITEM_TYPE_COIN, at, false, std::nullopt, true);
    ASSERT_TRUE(coin);
    ASSERT_NE(ItemBase::Of(coin.get()), nullptr);
    Frames(40);
    MainAvatar()->transform()->SetPosition(glm::vec3(at.x, MainAvatar()->transform()->position().y, at.z));
    ASSERT_GT(RunUntil([&] { return hero->coin() == coins + 1; }, 120), 0) << "the coin was never collected";
    EXPECT_EQ(std::find(room->itemDataList.begin(), room->itemDataList.end(), coin),
              room->itemDataList.end());
    ASSERT_TRUE(HudLink::hud() && HudLink::hud()->coin());
    EXPECT_EQ(HudLink::hud()->coin()->text(), "x 01");
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0);

    // A bomb laid beside a prop breaks it: its record goes, and it is gone for good.
    BreakableFragment* prop = nullptr;
    for (const auto& p : BreakableFragment::breakableList())
        if (p && !p->IsGateBlock()) prop = p.get();
    ASSERT_NE(prop, nullptr) << "the room's level has no breakable prop";
    const std::string propId = prop->id;
    const size_t standing = room->breakableDataList.size();
    ASSERT_GT(standing, 0u);
    bool laid = false;
    BombAvatar::Create(prop->transform()->position() + glm::vec3(0.6f, -0.5f, 0.f), MainAvatar(),
                       [&laid](BombAvatar*) { laid = true; });
    ASSERT_GT(RunUntil([&] { return laid; }, 40), 0);
    EXPECT_EQ(room->bombAvatarList.size(), 1u);
    ASSERT_GT(RunUntil([&] { return room->breakableDataList.size() == standing - 1; }, 200), 0)
        << "the blast never broke the prop";
    EXPECT_TRUE(room->bombAvatarList.empty()) << "an exploded bomb leaves the room's list";
    for (const auto& r : room->breakableDataList) EXPECT_NE(r->id, propId);
    // The bomb rests and is knocked about in its own blast: its model has both states.
    EXPECT_FALSE(cap.Contains(engine::LogLevel::Warn, "has no animation state"));

    // Save, quit, continue: the room is passed and its items lie where they lay.
    const std::vector<Drop> saved = Items(*room);
    const Vec where = Game::current()->curPos;
    Game::Save("RoomLootTest", false);
    RestartAndContinue();
    Room* again = CurRoom();
    ASSERT_TRUE(again);
    EXPECT_EQ(Game::current()->curPos, where);
    EXPECT_TRUE(again->passed);
    EXPECT_EQ(again->EnemyDataCount(), 0);
    for (const auto& p : BreakableFragment::breakableList())
        if (p) EXPECT_NE(p->id, propId) << "a broken prop stays broken";
    EXPECT_EQ(again->breakableDataList.size(), standing - 1);
    const std::vector<Drop> loaded = Items(*again);
    ASSERT_EQ(Ids(loaded), Ids(saved));
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_NEAR(loaded[i].pos.x, saved[i].pos.x, 1e-4f);
        EXPECT_NEAR(loaded[i].pos.z, saved[i].pos.z, 1e-4f);
        if (again->itemDataList[i]->iTbl()) EXPECT_NE(ItemBase::Of(again->itemDataList[i].get()), nullptr);
    }
}

TEST_F(RoomLoot, ABombCaughtInABlastIsPushedUpAndAwayFromItAlongZ) {
    Room* room = EnterFightRoom(20261228);
    ASSERT_TRUE(room);
    KillAll(room);
    Frames(10);
    const glm::vec3 centre = framework::Level::Instance->centerPos();
    BombAvatar* first = nullptr;
    BombAvatar* second = nullptr;
    BombAvatar::Create(centre + glm::vec3(-3.f, 0.f, -1.f), nullptr, [&](BombAvatar* b) { first = b; });
    BombAvatar::Create(centre + glm::vec3(-3.f, 0.f, 0.f), nullptr, [&](BombAvatar* b) { second = b; });
    ASSERT_GT(RunUntil([&] { return first && second; }, 40), 0);
    Frames(20);  // both rest on the floor
    engine::Ref<BombAvatar> pushed(second);
    const glm::vec3 before = pushed->transform()->position();
    first->BombNow();
    float highest = before.y;
    for (int i = 0; i < 20 && pushed; ++i) {
        Frames(1);
        highest = std::max(highest, pushed->transform()->position().y);
    }
    ASSERT_TRUE(pushed) << "the pushed bomb exploded with the first";
    const glm::vec3 after = pushed->transform()->position();
    EXPECT_GT(after.z - before.z, 0.2f) << "away from the blast along z";
    EXPECT_LT(std::abs(after.x - before.x), 0.1f) << "no slide along x";
    EXPECT_GT(highest - before.y, 0.02f) << "lifted";
}

// The drops of the first fight room of seed 777: what its kills and its clearing leave, in drop order,
// with the chest keys the room stream drew. Twice from a fresh boot, then once more after continuing.
TEST_F(RoomLoot, TheDropsOfOneSeedAreTheSameInEveryRun) {
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        if (run > 0) {
            engine::Engine::Instance().Shutdown();
            engine::Engine::Instance().Reset();
            booted = false;
            fs::remove_all(data / "TambleSave.save");
        }
        Room* room = EnterFightRoom(777);
        ASSERT_TRUE(room);
        ASSERT_GT(RunUntil([room] { return room->aiRunning; }, 100), 0);
        KillAll(room);
        ASSERT_TRUE(room->passed);
        runs.push_back(Ids(Items(*room)));
    }
    // Checked by hand against the rules: the half gray heart (114) of the level's loot marker, dropped
    // on the first visit; gold (140) from the kills, at most 2 a kill; then the clearing's first green
    // crystal of a new player (102), 1 or 2 gold, and the attribute item (31999, luck); no fragment.
    const std::vector<uint32_t> golden{114, 140, 140, 102, 140, 140, 31999};
    EXPECT_EQ(runs[0], golden);
    EXPECT_EQ(runs[1], golden);
    Game::Save("RoomLootTest", false);
    RestartAndContinue();
    ASSERT_TRUE(CurRoom());
    EXPECT_EQ(Ids(Items(*CurRoom())), golden);
}

}  // namespace
}  // namespace walk
