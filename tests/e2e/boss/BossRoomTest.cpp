// The boss room in a real run: the tutorial boss room of chapter 0 and the seeded boss of chapter 1, their
// slow motion and single pay-out, the portal, the boss choice and the timed reinforcements.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dungeon/BossRoomCreateMonster.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/LevelMarkers.h"
#include "dungeon/RoomBoss.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/core/CoroutineManager.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "items/ItemBase.h"
#include "items/ItemData.h"
#include "monsters/MonsterData.h"
#include "monsters/TimeManager.h"
#include "table.pb.h"
#include "tables/OtherTableManagers.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "tests/support/LogRule.h"

namespace walk {
namespace {

using e2e::ItemCounts;
using e2e::KillAll;

void EnterRoom(Vec pos) {
    ASSERT_TRUE(Game::current()->ChangeRoom(pos));
    ASSERT_GT(WalkFixture::RunUntil(WalkFixture::InDungeon, 600), 0) << "the room did not load";
}

class BossRoomTest : public WalkFixture {
protected:
    void EnterBossOfChapter(int chapter) {
        if (Game::current()->curChapterIndex != chapter) {
            Game::current()->ChangeToNewChapter(chapter);
            ASSERT_GT(RunUntil(InDungeon, 600), 0);
        }
        const Vec pos = e2e::PosOfFirstRoom(Room::SCENE_TYPE_BOSS);
        ASSERT_NE(pos, Vec(-1, -1)) << "chapter " << chapter << " has no boss room";
        EnterRoom(pos);
        ASSERT_TRUE(e2e::CurBossRoom());
    }
};

TEST_F(BossRoomTest, TheTutorialBossRoomPaysOnceAfterTheSlowMotionAndOpensThePortal) {
    BootToTitle();
    StartFirstRun();
    EnterBossOfChapter(0);
    RoomBoss* room = e2e::CurBossRoom();
    ASSERT_FALSE(room->enemyDataList.empty()) << "chapter 0's boss room fights its marker monsters";
    EXPECT_FALSE(room->IsGateShowed());
    EXPECT_TRUE(room->bossRoomCreateMonster) << "the reinforcement component of the visit";
    EXPECT_FALSE(GateToNextChapter::instance);
    KillAll(room);
    ASSERT_TRUE(TimeManager::Instance()->bulletTimePending()) << "the last death starts the slow motion";
    EXPECT_FALSE(room->passed) << "nothing is paid before the clip ends";
    Frames(2);
    EXPECT_LT(TimeManager::Instance()->timeScale, 0.5f);
    ASSERT_GT(RunUntil([room] { return room->passed; }, 400), 0);
    Frames(2);
    EXPECT_TRUE(room->IsGateShowed());
    ASSERT_TRUE(GateToNextChapter::instance) << "the portal to the next chapter";
    EXPECT_EQ(GateToNextChapter::instance->GateId, 0);
    EXPECT_EQ(GateToNextChapter::instance->gameObject()->name, "FX_chuansongmen");
    EXPECT_EQ(GateToNextChapter::instance->transform()->childCount(), 1) << "its effect is bound under it";
    std::map<uint32_t, int> paid = ItemCounts(*room);
    // Seed 111111: the room's item is the seed's first listed id, the boss pool's draw on the room stream
    // a red heart, then chapter 0's own red and gray hearts; no chest in chapter 0, no fragment.
    const std::map<uint32_t, int> expected = {
        {31999, 1}, {RoomBoss::kRedHeartId, 2}, {RoomBoss::kGrayHeartId, 1}};
    EXPECT_EQ(paid, expected);
    // A second clip end (a reload, a double delivery) pays nothing more.
    room->OnBulletTimeEnd(nullptr, "BulletTime");
    EXPECT_EQ(ItemCounts(*room), paid);
    EXPECT_TRUE(Game::curHeroData()->showBossNameList.empty()) << "the tutorial fight names no boss row";
}

TEST_F(BossRoomTest, AHitDuringTheSlowMotionStillLeadsToThePayOut) {
    BootToTitle();
    StartFirstRun();
    EnterBossOfChapter(0);
    RoomBoss* room = e2e::CurBossRoom();
    ASSERT_FALSE(room->enemyDataList.empty());
    KillAll(room);
    ASSERT_TRUE(TimeManager::Instance()->bulletTimePending());
    Frames(3);
    // What a hit on the hero plays: it cuts the boss's clip short.
    TimeManager::Instance()->HurtSlowTime();
    ASSERT_GT(RunUntil([room] { return room->passed; }, 200), 0);
    EXPECT_EQ(ItemCounts(*room)[RoomBoss::kGrayHeartId], 1);
    EXPECT_TRUE(GateToNextChapter::instance);
}

TEST_F(BossRoomTest, MarkerItemsDropOnTheFirstEntryOnlyAndALaterVisitOfTheTutorialRoomPassesAtOnce) {
    BootToTitle();
    StartFirstRun();
    const Vec start = Game::current()->curPos;
    // A marker that stays loaded across the visits, as the boss level's own would be loaded each time.
    engine::GameObject* marker = engine::GameObject::Create("ItemLevelConfig");
    marker->AddComponent<ItemLevelConfig>()->ItemId = 104;
    EnterBossOfChapter(0);
    RoomBoss* room = e2e::CurBossRoom();
    EXPECT_EQ(ItemCounts(*room)[104], 1);
    ASSERT_FALSE(room->passed);
    EnterRoom(start);
    EnterRoom(e2e::PosOfFirstRoom(Room::SCENE_TYPE_BOSS));
    EXPECT_EQ(ItemCounts(*room)[104], 1) << "a reload of the unpassed room hands out no second bomb";
    // Chapter 0 fights its boss on the first visit only: this one passes when loading ends.
    EXPECT_TRUE(room->passed);
    EXPECT_EQ(ItemCounts(*room)[RoomBoss::kGrayHeartId], 1) << "paid without a fight";
    EXPECT_TRUE(Game::curHeroData()->showBossNameList.empty()) << "no boss was beaten";
    engine::Destroy(marker);
}

TEST_F(BossRoomTest, TheSeededBossGivesWayToAnUnbeatenOneWithoutADraw) {
    BootToTitle();
    StartFirstRun();
    Game::current()->ChangeToNewChapter(1);
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    // The seed names 100099 for chapter 1; once it is beaten the pool's first unbeaten single boss comes.
    Game::curHeroData()->showBossNameList = {"boss_goblinchief0"};
    const Vec pos = e2e::PosOfFirstRoom(Room::SCENE_TYPE_BOSS);
    auto boss = std::dynamic_pointer_cast<RoomBoss>((*Game::current()->curChapter()->roomArray)[pos]);
    ASSERT_TRUE(boss);
    EnterRoom(pos);
    ASSERT_EQ(e2e::CurBossRoom(), boss.get());
    EXPECT_EQ(boss->bossId, 99u);
    EXPECT_EQ(framework::RoomRandom::current->monsterGroupRandom->step, 0) << "the seeded boss takes no draw";
    ASSERT_EQ(boss->enemyDataList.size(), 1u);
    EXPECT_EQ(boss->enemyDataList[0]->mTbl.id(), 99u);
    EXPECT_EQ(boss->storyKey, "boss_slimeking");
    const glm::vec3 c = framework::Level::Instance->centerPos();
    const glm::vec3 at = boss->enemyDataList[0]->LiveAvatar()->transform()->position();
    EXPECT_NEAR(at.x, c.x, 0.01f);
    EXPECT_NEAR(at.z, c.z, 0.01f);
    // Its story plays before the monsters start.
    EXPECT_FALSE(boss->aiRunning);
    ASSERT_GT(RunUntil([&boss] { return boss->aiRunning; }, 200), 0) << "the story's end starts the fight";
    KillAll(boss.get());
    ASSERT_GT(RunUntil([&boss] { return boss->passed; }, 400), 0);
    const std::vector<std::string> beaten = {"boss_goblinchief0", "boss_slimeking0"};
    EXPECT_EQ(Game::curHeroData()->showBossNameList, beaten);
}

TEST_F(BossRoomTest, ReinforcementsComeOnePerIntervalUpToTheCapAndDropTheirFlaggedHearts) {
    BootToTitle();
    StartFirstRun();
    EnterBossOfChapter(1);
    RoomBoss* room = e2e::CurBossRoom();
    ASSERT_TRUE(room->bossRoomCreateMonster);
    BossRoomCreateMonster* plan = room->bossRoomCreateMonster.get();
    ASSERT_TRUE(plan->mtbl);
    ASSERT_EQ(plan->mtbl->start_time(), 12);
    ASSERT_EQ(plan->mtbl->max_monster(), 2);
    const size_t bosses = room->enemyDataList.size();
    auto onTime = [plan](float t) { return [plan, t] { return plan->passTime >= t; }; };
    ASSERT_GT(RunUntil(onTime(11.9f), 2000), 0);
    EXPECT_EQ(plan->curMonsterIndex, 0);
    ASSERT_GT(RunUntil(onTime(12.1f), 40), 0);
    EXPECT_EQ(plan->curMonsterIndex, 1) << "the first one strictly after start_time";
    ASSERT_GT(RunUntil([room, bosses] { return room->enemyDataList.size() == bosses + 1; }, 100), 0);
    // It walks in through one of the gates.
    MonsterData* first = room->enemyDataList.back();
    const glm::vec3 at = first->LiveAvatar()->transform()->position();
    float nearest = 1e9f;
    for (const auto& gate : framework::Level::Instance->gateList)
        if (gate) nearest = std::min(nearest, glm::length(gate->transform()->position() - at));
    EXPECT_LT(nearest, 1.5f);
    ASSERT_GT(RunUntil(onTime(24.1f), 600), 0);
    EXPECT_EQ(plan->curMonsterIndex, 2);
    EXPECT_EQ(plan->monsterCount, 2);
    ASSERT_GT(RunUntil(onTime(36.5f), 600), 0);
    EXPECT_EQ(plan->curMonsterIndex, 2) << "the cap holds the third back";
    // The first one's flag is set: its death drops half a heart and frees a slot for the third.
    const size_t before = ItemCounts(*room)[BossRoomCreateMonster::kHalfRedHeartId];
    first->hp->SetCurrent(0);
    EXPECT_EQ(static_cast<size_t>(ItemCounts(*room)[BossRoomCreateMonster::kHalfRedHeartId]), before + 1);
    EXPECT_EQ(plan->monsterCount, 1);
    Frames(1);
    EXPECT_EQ(plan->curMonsterIndex, 3) << "the due one follows at once";
}

TEST_F(BossRoomTest, APlanWithoutAPositiveIntervalIsOffAndAMissingGateKeepsTheSpawnPoint) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "BOSS_ROOM_CREATE_MONSTER chapter");
    BootToTitle();
    StartFirstRun();
    Game::current()->ChangeToNewChapter(1);
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    auto* row = const_cast<Table::BOSS_ROOM_CREATE_MONSTER*>(
        BossRoomCreateMonsterTableManager::Instance().TryGetValue(1, false));
    ASSERT_TRUE(row);
    const int32_t interval = row->start_time();
    row->set_start_time(0);
    EnterRoom(e2e::PosOfFirstRoom(Room::SCENE_TYPE_BOSS));
    RoomBoss* room = e2e::CurBossRoom();
    ASSERT_TRUE(room->bossRoomCreateMonster);
    EXPECT_EQ(room->bossRoomCreateMonster->mtbl, nullptr) << "switched off";
    const size_t bosses = room->enemyDataList.size();
    Frames(80);
    EXPECT_EQ(room->enemyDataList.size(), bosses);
    row->set_start_time(interval);
    // A level whose gates are gone: a monster set up in the fight stays where it was placed.
    engine::Destroy(room->bossRoomCreateMonster->gameObject());
    Frames(1);
    engine::GameObject* go = engine::GameObject::Create(BossRoomCreateMonster::kObjectName);
    room->bossRoomCreateMonster = go->AddComponent<BossRoomCreateMonster>();
    for (auto& gate : framework::Level::Instance->gateList) gate = nullptr;
    const glm::vec3 spot = framework::Level::Instance->centerPos() + glm::vec3(2.f, 0.f, 1.f);
    auto load = std::make_shared<framework::CorTask>(room->LoadMonster(100010, 1, spot), true);
    ASSERT_GT(RunUntil([room, bosses] { return room->enemyDataList.size() == bosses + 1; }, 200), 0);
    const glm::vec3 at = room->enemyDataList.back()->LiveAvatar()->transform()->position();
    EXPECT_LT(glm::length(at - spot), 2.5f);
}

TEST_F(BossRoomTest, ALateMonsterAfterTheBossDiedIsNotPlacedAndTheRoomPaysOnce) {
    BootToTitle();
    StartFirstRun();
    EnterBossOfChapter(1);
    RoomBoss* room = e2e::CurBossRoom();
    ASSERT_FALSE(room->enemyDataList.empty());
    KillAll(room);
    EXPECT_TRUE(room->bossBeaten);
    EXPECT_FALSE(room->bossRoomCreateMonster) << "the reinforcements end with the boss";
    // A reinforcement whose load was under way when the boss fell.
    auto late = std::make_shared<framework::CorTask>(room->LoadMonster(100010, 1), true);
    ASSERT_GT(RunUntil([room] { return room->passed; }, 400), 0);
    Frames(20);
    EXPECT_TRUE(room->enemyDataList.empty()) << "nothing placed after the boss";
    const auto paid = ItemCounts(*room);
    EXPECT_FALSE(paid.empty());
    room->OnBulletTimeEnd(nullptr, "BulletTime");
    EXPECT_EQ(ItemCounts(*room), paid) << "paid once";
    EXPECT_EQ(Game::curHeroData()->showBossNameList.size(), 1u);
}

// The hero stands on the chapter 1 boss while it fights: every hit taken starts the short protection
// after a hit, so a second of the boss's attacks lands only a few hits, and a spare life brings the hero
// back alive.
class BossHitsTest : public BossRoomTest {
protected:
    // Puts the hero onto the boss for `frames` frames; false when the hero died meanwhile.
    void StandOnBoss(RoomBoss* room, int frames) {
        for (int i = 0; i < frames; ++i) {
            auto* body = framework::AvatarBase::mainAvatar.get();
            if (!body || room->enemyDataList.empty() || !room->enemyDataList[0]->LiveAvatar()) return;
            const glm::vec3 at = room->enemyDataList[0]->LiveAvatar()->transform()->position();
            body->transform()->SetPosition(glm::vec3(at.x + 0.6f, body->transform()->position().y, at.z));
            Frames(1);
        }
    }
    RoomBoss* FightingBoss() {
        EnterBossOfChapter(1);
        RoomBoss* room = e2e::CurBossRoom();
        if (!room || room->enemyDataList.empty()) return nullptr;
        if (RunUntil([room] { return room->aiRunning; }, 400) <= 0) return nullptr;
        return room;
    }
};

TEST_F(BossHitsTest, ASecondOfTheBossLandsNoMoreHitsThanTheProtectionAllows) {
    BootToTitle();
    StartFirstRun();
    RoomBoss* room = FightingBoss();
    ASSERT_TRUE(room) << "the chapter 1 boss never started";
    HeroData* hero = Game::curHeroData();
    auto* body = framework::AvatarBase::mainAvatar.get();
    ASSERT_TRUE(hero && body);
    // Enough armour to live through any second of it.
    hero->armour()->SetCurrent(200);
    std::vector<float> hits;
    hero->afterDamage.Add(this, "hits", [&hits](int32_t, int32_t) { hits.push_back(engine::Time::time()); });
    for (int i = 0; i < 1200 && hits.empty(); i += 10) StandOnBoss(room, 10);
    ASSERT_FALSE(hits.empty()) << "the boss never hit the hero standing on it";
    const float first = hits.front();
    const float window = 1.f;
    for (int i = 0; i < 2400 && engine::Time::time() < first + window; ++i) StandOnBoss(room, 1);
    ASSERT_GE(engine::Time::time(), first + window);
    hero->afterDamage.RemoveFirst(this, "hits");
    const float protect = body->protectTime;
    ASSERT_GT(protect, 0.f);
    const auto inWindow =
        std::count_if(hits.begin(), hits.end(), [&](float t) { return t < first + window; });
    EXPECT_LE(inWindow, static_cast<long>(window / protect) + 1)
        << "hits in one second of the boss with " << protect << " s of protection after each";
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_GE(hits[i] - hits[i - 1], protect * 0.99f) << "hit " << i << " came inside the protection";
}

TEST_F(BossHitsTest, TheBossKillsAHeroHoldingOneUpAndHeComesBackAlive) {
    BootToTitle();
    StartFirstRun();
    ASSERT_GT(RunUntil([] { return InDungeon() && framework::AvatarBase::mainAvatar; }, 100), 0);
    Frames(20);
    HeroData* hero = Game::curHeroData();
    auto* body = framework::AvatarBase::mainAvatar.get();
    // The 1UP dropped next to the hero, stood on and taken up.
    constexpr uint32_t kOneUp = 32022;
    const glm::vec3 at = body->transform()->position() + glm::vec3(1.5f, 0.f, 0.f);
    ASSERT_TRUE(Room::DropItem(kOneUp, at, false, std::nullopt, true));
    Frames(40);
    body->transform()->SetPosition(glm::vec3(at.x, body->transform()->position().y, at.z));
    ASSERT_GT(RunUntil([] { return static_cast<bool>(ItemBase::itemTouched); }, 40), 0);
    engine::ScriptedInput::PressKey(engine::KeyCode::J);
    Frames(1);
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::J);
    auto held = [hero] {
        for (const auto& item : hero->passiveItemList)
            if (item && item->tableID() == kOneUp) return true;
        return false;
    };
    ASSERT_GT(RunUntil(held, 60), 0) << "the 1UP was never taken";
    RoomBoss* room = FightingBoss();
    ASSERT_TRUE(room) << "the chapter 1 boss never started";
    hero = Game::curHeroData();
    ASSERT_TRUE(held());
    // Half a heart left: the boss's next hit kills.
    hero->armour()->SetCurrent(0);
    hero->hp()->SetCurrent(1);
    bool died = false;
    for (int i = 0; i < 1200 && !died; i += 5) {
        StandOnBoss(room, 5);
        died = hero->dead;
    }
    ASSERT_TRUE(died) << "the boss never killed the hero";
    ASSERT_GT(RunUntil([hero] { return !hero->dead; }, 400), 0) << "the 1UP never brought the hero back";
    EXPECT_EQ(hero->hp()->Current(), hero->hp()->Max()) << "back with full hearts";
    // Back in the fight: the revived hero lives through the next second on the boss.
    const float back = engine::Time::time();
    for (int i = 0; i < 2400 && engine::Time::time() < back + 1.f && !hero->dead; ++i) StandOnBoss(room, 1);
    EXPECT_FALSE(hero->dead) << "killed again within a second of the revive";
    EXPECT_GT(hero->hp()->Current(), 0);
}

// Every chapter's boss room holds a fight when the hero walks in: a group drawn empty, or bosses that do not
// load, would pay the room out at once. The twins' group stands as two bodies.
TEST_F(BossRoomTest, EveryChaptersBossRoomHoldsItsBossesAndTheTwinsStandAsTwo) {
    BootToTitle();
    StartFirstRun();
    // A first pass ends after chapter 6: 7 before 6.
    for (int chapter : {1, 2, 3, 4, 5, 7, 6}) {
        SCOPED_TRACE("chapter " + std::to_string(chapter));
        EnterBossOfChapter(chapter);
        RoomBoss* room = e2e::CurBossRoom();
        ASSERT_TRUE(room);
        EXPECT_FALSE(room->passed) << "paid without a fight";
        ASSERT_FALSE(room->enemyDataList.empty());
        for (MonsterData* md : room->enemyDataList) {
            ASSERT_TRUE(md && md->LiveAvatar()) << "a boss without its creature";
            EXPECT_EQ(md->mTbl.type(), Table::MONSTER_TYPE_BOSS);
        }
        if (chapter == 4) {
            // The pool draws the twins or the slime king at each load: in and out until the twins come.
            const Vec boss = room->pos, start = Game::current()->curChapter()->startRoom()->pos;
            std::vector<std::string> models;
            for (int tries = 0; tries < 12; ++tries) {
                models.clear();
                for (MonsterData* md : room->enemyDataList) models.push_back(md->mTbl.model_name());
                std::sort(models.begin(), models.end());
                if (models.size() == 2) break;
                EnterRoom(start);
                EnterRoom(boss);
                ASSERT_FALSE(room->passed) << "paid without a fight";
            }
            EXPECT_EQ(models, (std::vector<std::string>{"boss_twin_l", "boss_twin_r"}));
            // They share one life: a blow to one shows on both.
            MonsterData* left = room->enemyDataList.front();
            MonsterData* right = room->enemyDataList.back();
            const int32_t before = left->hp->Current();
            left->MakeDamage(50, 1, false);
            EXPECT_EQ(left->hp->Current(), before - 50);
            EXPECT_EQ(right->hp->Current(), left->hp->Current());
            EXPECT_FALSE(room->passed);
        }
        KillAll(room);
        ASSERT_GT(RunUntil([room] { return room->passed; }, 600), 0);
    }
}

}  // namespace
}  // namespace walk
