// The monster test room as the package ships it: the twin boss fights as one, the summoner calls
// what its row names up to its tree's limit, the waiting pet joins on a yes and bites for its attack
// minus the monster's defence, the bouncer flies off a wall at its speed.
#include <gtest/gtest.h>

#include "dungeon/RoomStart.h"
#include "engine/core/Log.h"
#include "monsters/MovementTasks.h"
#include "monsters/Pet.h"
#include "monsters/PetData.h"
#include "monsters/PingPangAvatar.h"
#include "monsters/ShuangZi.h"
#include "tests/monsters/MonsterRoomTest.h"
#include "tests/support/AskedDialogs.h"

using namespace Tamble;
using framework::PlayerState;

namespace {

class MonsterSkillsRoomTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!room.Open(why, "level/monster_test", "MonsterTestRoom")) GTEST_SKIP() << why;
        engine::Random::Seed(7);
    }
    void TearDown() override {
        room.Close();
    }
    static MonsterData* RecordOf(Monster* m) {
        return m ? dynamic_cast<MonsterData*>(m->avatarData()) : nullptr;
    }
    // The hero's one skill, cast and run to its end.
    void Swing(framework::AvatarBase* hero) {
        auto* psm = hero->PsmNoAdd();
        bool cast = false;
        for (int i = 0; i < 60 && !cast; ++i) {
            cast = psm->TryUseSkill(psm->skillList[0].skillInfo.get(), false, true, "");
            if (!cast) monster_room::Room::Frames(1);
        }
        ASSERT_TRUE(cast);
        monster_room::Room::Until([&] { return psm->CurStateType() == PlayerState::Idle; }, 80);
    }
    static void Place(framework::AvatarBase* a, glm::vec3 at) {
        PlaceAvatar(a, at);
        monster_room::Room::Frames(2);
    }
    int Live() const {
        int n = 0;
        for (MonsterData* md : room.room->enemyDataList)
            if (md && md->LiveAvatar() && !md->LiveAvatar()->Dead()) ++n;
        return n;
    }
    monster_room::Room room;
};

TEST_F(MonsterSkillsRoomTest, TheTwinsShareOnePoolDieTogetherAndRageOnce) {
    Monster* left = room.Spawn(400099, {0, 0, 0});
    Monster* right = room.Spawn(400098, {0, 0, 0});
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    auto* leftTwin = dynamic_cast<ShuangZiAvatar*>(left);
    ASSERT_NE(leftTwin, nullptr);
    ASSERT_TRUE(dynamic_cast<ShuangZiMonsterData*>(RecordOf(left))) << "the row's kind makes the twin record";
    ASSERT_TRUE(monster_room::Room::Until([&] { return left->allSkillLoaded() && right->allSkillLoaded(); }));
    room.room->SetAIRunning(false);  // they stand for the swings; events wait for the test
    ShuangZiBossManager* mgr = ShuangZiBossManager::Existing();
    ASSERT_NE(mgr, nullptr);
    ASSERT_TRUE(mgr->behaviorTree);
    EXPECT_EQ(mgr->LeftBoss(), leftTwin);
    ASSERT_TRUE(leftTwin->WeaponGo) << "the blade is on its bone";

    // The hero's swing plays the slime's animation: a slime brings its controller.
    Monster* slime = room.Spawn(10, {-6.f, 0.f, 3.f});
    ASSERT_NE(slime, nullptr);
    engine::Destroy(slime->gameObject());
    framework::AvatarBase* hero = room.MakeHero({-1.f, 0.f, 0.f}, 300);
    Place(left, {0.5f, 0, 0});
    Place(right, {0.5f, 0, 3.5f});
    MonsterData* l = RecordOf(left);
    MonsterData* r = RecordOf(right);
    Swing(hero);
    EXPECT_EQ(l->hp->Current(), 500);
    EXPECT_EQ(r->hp->Current(), 500) << "a hit on either leaves both equal";
    std::vector<engine::bt::VariableValue> args;
    EXPECT_FALSE(mgr->behaviorTree->TakeEvent("crazy", args));

    Place(hero, {-1.f, 0, 3.5f});
    Swing(hero);
    EXPECT_EQ(l->hp->Current(), 200);
    EXPECT_EQ(r->hp->Current(), 200);
    ASSERT_TRUE(mgr->behaviorTree->TakeEvent("crazy", args)) << "below half: one rage";
    EXPECT_FLOAT_EQ(std::get<float>(args.at(0)), 0.25f);
    EXPECT_FALSE(mgr->behaviorTree->TakeEvent("crazy", args));

    Swing(hero);  // the killing hit, on the right twin
    EXPECT_TRUE(left->Dead());
    EXPECT_TRUE(right->Dead());
    EXPECT_EQ(room.game->playDataStatistics->killEnemyCnt, 1) << "one kill for the pair";
    monster_room::Room::Frames(2);
    EXPECT_EQ(ShuangZiBossManager::Existing(), nullptr) << "a dead twin ends the common tree";
}

TEST_F(MonsterSkillsRoomTest, TheSummonerCallsTwoAndStopsAtItsTreesLimit) {
    room.MakeHero({-5.f, 0.f, 0.f}, 1);
    Monster* summoner = room.Spawn(17, {2.f, 0.f, 0.f});
    ASSERT_NE(summoner, nullptr);
    ASSERT_TRUE(monster_room::Room::Until([&] { return summoner->summonMonsterNumber() >= 2; }, 600));
    EXPECT_EQ(summoner->summonMonsterNumber(), 2);
    monster_room::Room::Frames(200);  // 5 s more: the tree's limit holds
    EXPECT_EQ(summoner->summonMonsterNumber(), 2);
    EXPECT_EQ(Live(), 3);
    for (MonsterData* md : room.room->enemyDataList) {
        auto* m = dynamic_cast<Monster*>(md->LiveAvatar());
        if (m == summoner) continue;
        EXPECT_TRUE(md->mTbl.id() == 11 || md->mTbl.id() == 12) << md->mTbl.id();
        EXPECT_EQ(m->creater.get(), summoner);
        EXPECT_EQ(m->gameObject()->tag, "TagEnemy");
    }
}

TEST_F(MonsterSkillsRoomTest, TheWaitingPetJoinsOnAYesAndBitesForTenMinusDefence) {
    std::function<void()> ok;
    std::vector<std::string> questions;
    testsupport::AskedDialogs dialogs(questions, ok);
    // The start room's offer at two markers.
    auto start = std::make_shared<Tamble::RoomStart>(Tamble::Vec(0, 0), 2, room.chapter);
    for (glm::vec3 at : {glm::vec3(-3, 0, 2.5f), glm::vec3(3, 0, 2.5f)}) {
        auto* marker = engine::GameObject::Create("PetSpawnPos");
        marker->transform()->SetPosition(at);
        start->LoadPet(marker);
    }
    std::vector<engine::Ref<engine::GameObject>> waiting;
    ASSERT_TRUE(monster_room::Room::Until([&] {
        waiting.clear();
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go->GetComponent<PetTrigger>()) waiting.emplace_back(go->transform()->parent()->gameObject());
        return waiting.size() == 2;
    }));
    ASSERT_TRUE(waiting[0] && waiting[1]);
    framework::AvatarBase* hero = room.MakeHero({-3.f, 0.f, 0.f}, 1);
    monster_room::Room::Frames(5);
    EXPECT_TRUE(questions.empty());
    Place(hero, {-3.f, 0, 2.3f});  // walks into the first
    monster_room::Room::Frames(5);
    ASSERT_EQ(questions, std::vector<std::string>{PetTrigger::kQuestion});
    ASSERT_TRUE(ok);
    ok();
    ASSERT_NE(Game::curPetData(), nullptr);
    EXPECT_EQ(Game::curPetData()->atk()->Current(), 10);
    ASSERT_TRUE(monster_room::Room::Until([&] { return Pet::current() != nullptr; }));
    monster_room::Room::Frames(2);
    for (const auto& go : waiting) EXPECT_FALSE(go) << "taking the pet removes every waiting pet";
    // The second waiting pet went with the first; a trigger left over would not ask either.
    Place(hero, {3.f, 0, 2.3f});
    monster_room::Room::Frames(5);
    EXPECT_EQ(questions.size(), 1u);

    Pet* pet = Pet::current();
    EXPECT_EQ(pet->gameObject()->tag, "TagPet");
    Monster* slime = room.Spawn(10, {4.f, 0.f, 1.f});  // clear of the room's hazards
    ASSERT_NE(slime, nullptr);
    slime->SetAIRunning(false);
    MonsterData* md = RecordOf(slime);
    md->def()->SetBase(3);
    const int before = md->hp->Current();
    ASSERT_TRUE(monster_room::Room::Until([&] { return md->hp->Current() < before; }, 800))
        << "the pet came and bit";
    EXPECT_EQ(before - md->hp->Current(), 7) << "10 minus defence 3";
    EXPECT_LT(glm::distance(pet->transform()->position(), slime->transform()->position()), 3.f)
        << "it followed";
}

TEST_F(MonsterSkillsRoomTest, TheBouncerFliesOffAWallAtSpeedFour) {
    Monster* m = room.Spawn(16, {4.f, 0.f, 0.f});
    auto* bouncer = dynamic_cast<PingPangAvatar*>(m);
    ASSERT_NE(bouncer, nullptr);
    ASSERT_TRUE(monster_room::Room::Until([&] { return bouncer->allSkillLoaded(); }));
    framework::AvatarBase* hero = room.MakeHero({-5.f, 0.f, 0.f}, 1);
    // Its tree launches it at the hero (-x); the hero steps away and it bounces off the left wall
    // (a touch of the floor leaves the flight as it was: its normal has no floor part).
    bool flying = false, bounced = false;
    for (int i = 0; i < 800 && !bounced; ++i) {
        monster_room::Room::Frames(1);
        const glm::vec3 v = bouncer->CurModel()->addtionVeloccity;
        if (!flying && v.x < -1.f) {
            flying = true;
            engine::Destroy(hero->gameObject());
        }
        if (flying && bouncer->curVecDir.x > 0.f) bounced = true;
    }
    ASSERT_TRUE(flying);
    ASSERT_TRUE(bounced) << "off the wall, back into the room";
    EXPECT_NEAR(glm::length(bouncer->curVecDir), 4.f, 1e-3f);
    EXPECT_LT(bouncer->transform()->position().x, -5.f) << "it was the left wall";
}

// A roller or thrower taken away while its delayed skill is held (a hit pause on the cast) lets go
// of the hold on the way out: the delay must not start again on the object that is going.
TEST_F(MonsterSkillsRoomTest, ACasterDestroyedWhileItsDelayedSkillIsHeldLeavesNoErrorLine) {
    const std::pair<uint32_t, const char*> casters[] = {{100013, "S_roller_ball"},
                                                        {100014, "S_thrower_throw"}};
    room.MakeHero({-2.5f, 0.f, 0.f}, 1);
    for (const auto& [row, skill] : casters) {
        SCOPED_TRACE(skill);
        Monster* m = room.Spawn(row, {1.5f, 0.f, 0.f});
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(monster_room::Room::Until([&] { return m->allSkillLoaded(); }));
        framework::PlayerStateManager* psm = m->PsmNoAdd();
        ASSERT_TRUE(monster_room::Room::Until(
            [&] {
                return psm->skillCur() && psm->skillCur()->running() &&
                       psm->skillCur()->gameObject()->name == skill;
            },
            800))
            << "its tree never cast it";
        psm->HitPause(1.f);
        ASSERT_TRUE(psm->skillPaused());
        engine::Log::Capture log;
        engine::Destroy(m->gameObject());
        monster_room::Room::Frames(3);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0)
            << (log.lines().empty() ? "" : log.lines().front().text);
    }
}

}  // namespace
