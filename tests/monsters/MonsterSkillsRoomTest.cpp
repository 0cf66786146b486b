// The monster test room as the package ships it: the twin boss fights as one, the summoner calls
// what its row names up to its tree's limit, the waiting pet joins on a yes and bites for its attack
// minus the monster's defence, the bouncer flies off a wall at its speed.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "dungeon/RoomStart.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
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
    void TearDown() override { room.Close(); }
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

// Both twins come in at the room's middle; each steps to its own mark on its side before it fights.
TEST_F(MonsterSkillsRoomTest, TheTwinsTakeTheirMarksEitherSideOfTheMiddleWhenTheFightBegins) {
    room.MakeHero({0.f, 0.f, 3.5f}, 1);
    Monster* left = room.Spawn(400099, {0, 0, 0});
    Monster* right = room.Spawn(400098, {0, 0, 0});
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    auto onMark = [](Monster* m, float x) {
        const glm::vec3 p = m->transform()->position();
        return std::abs(p.x - x) < 0.15f && std::abs(p.z) < 0.15f;
    };
    ASSERT_TRUE(monster_room::Room::Until([&] { return onMark(left, -2.5f) && onMark(right, 2.5f); }, 200))
        << left->transform()->position().x << " " << right->transform()->position().x;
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

// Before its first call the summoner lays the seal from its head on the floor at its feet, once; the
// seal's disc lies level; its eyes turn after the hero once it has called; with its minions about it
// keeps away on its own side of the hero; its stamina fills; the seal goes with the summoner.
TEST_F(MonsterSkillsRoomTest, TheSummonerLaysOneSealThatGoesWithItAndKeepsAwayFromTheHero) {
    const char* kSeal = "tou_prf(Clone)";
    auto seals = [&] {
        int n = 0;
        for (engine::GameObject* r : engine::SceneManager::ActiveScene()->rootObjects())
            if (r->name == kSeal) ++n;
        return n;
    };
    framework::AvatarBase* hero = room.MakeHero({-5.f, 0.f, 0.f}, 1);
    Monster* summoner = room.Spawn(17, {2.f, 0.f, 0.f});
    ASSERT_NE(summoner, nullptr);
    EXPECT_EQ(engine::GameObject::Find(kSeal), nullptr);
    ASSERT_TRUE(monster_room::Room::Until([&] { return summoner->summonMonsterNumber() >= 1; }, 600));
    engine::GameObject* seal = engine::GameObject::Find(kSeal);
    ASSERT_NE(seal, nullptr);
    const glm::vec3 at = seal->transform()->position();
    EXPECT_FLOAT_EQ(at.y, 0.f);
    EXPECT_LT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(2.f, 0.f)), 0.6f) << "where it stood";
    engine::Transform* disc = seal->transform()->Find("Disc");
    ASSERT_NE(disc, nullptr);
    const glm::vec3 up = disc->rotation() * glm::vec3(0.f, 1.f, 0.f);
    EXPECT_GT(up.y, 0.999f) << "the disc lies level";

    engine::Transform* head = summoner->CurModel()->transform()->Find("Bip01/Bip01 Head");
    ASSERT_NE(head, nullptr);
    monster_room::Room::Frames(40);
    const float turned = glm::degrees(glm::angle(head->localRotation()));
    EXPECT_GT(turned, 2.f) << "its eyes follow the hero";
    EXPECT_LE(turned, 0.75f * 60.f) << "half a degree a frame on each axis at most";

    ASSERT_TRUE(monster_room::Room::Until([&] { return summoner->summonMonsterNumber() >= 2; }, 600));
    ASSERT_TRUE(monster_room::Room::Until(
        [&] {
            const glm::vec3 p = summoner->transform()->position();
            return std::abs(p.x - (hero->transform()->position().x + 4.f)) < 1.5f;
        },
        600))
        << "it stands off four to its own side of the hero";
    EXPECT_EQ(seals(), 1) << "one seal for all its calls";
    EXPECT_GT(summoner->PsmNoAdd()->strength, 0.f);

    engine::Destroy(summoner->gameObject());
    monster_room::Room::Frames(2);
    EXPECT_EQ(seals(), 0);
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

// The roller's spin keeps turning after the hero until its window closes; the shield's rush is aimed
// once, when its window opens. Both stand still again when the window is over.
TEST_F(MonsterSkillsRoomTest, SteeredSkillsFollowOrHoldTheirAimAndStopAtTheWindowsEnd) {
    struct Case {
        uint32_t row;
        const char* skill;
        bool hurt;     // the shield rushes only once it has been struck
        bool follows;  // the aim follows a hero who steps aside
    };
    const Case cases[] = {{12, "S_roller_spin", false, true}, {100012, "S_shield_rush", true, false}};
    framework::AvatarBase* hero = room.MakeHero({-4.f, 0.f, 0.f}, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        Place(hero, {-4.f, 0.f, 0.f});
        Monster* m = room.Spawn(c.row, {2.f, 0.f, 0.f});
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(monster_room::Room::Until([&] { return m->allSkillLoaded(); }));
        if (c.hurt) m->SetHpPercentage(0.9f);
        framework::PlayerStateManager* psm = m->PsmNoAdd();
        auto casting = [&] {
            return psm->CurStateType() == PlayerState::Skill && psm->skillCur() &&
                   psm->skillCur()->gameObject()->name == c.skill;
        };
        ASSERT_TRUE(monster_room::Room::Until(casting, 2000)) << "its tree never cast it";
        // Inside the window: it moves along its aim, at the hero.
        ASSERT_TRUE(monster_room::Room::Until([&] { return psm->skillCur()->timeSinceBegin() > 0.45f; }, 60));
        ASSERT_TRUE(casting());
        EXPECT_TRUE(psm->isMoving);
        const glm::vec3 aim = psm->dir();
        EXPECT_LT(aim.x, 0.f);
        const float x0 = m->transform()->position().x;
        // The hero steps far to one side.
        const glm::vec3 at = m->transform()->position();
        Place(hero, {at.x, 0.f, at.z + 5.f});
        monster_room::Room::Frames(4);
        ASSERT_TRUE(casting());
        if (c.follows)
            EXPECT_GT(psm->dir().z, 0.5f * glm::length(psm->dir())) << "it turned after the hero";
        else
            EXPECT_EQ(psm->dir(), aim) << "the aim was taken once";
        EXPECT_LT(m->transform()->position().x, x0 - 0.05f) << "it went on along its aim";
        ASSERT_TRUE(monster_room::Room::Until([&] { return !casting(); }, 120));
        EXPECT_FALSE(psm->isMoving);
        EXPECT_EQ(psm->dir(), glm::vec3(0.f));
        engine::Destroy(m->gameObject());
        monster_room::Room::Frames(2);
    }
}

// The suicider keeps the first foe it saw as its prey and blows only beside it; another foe that
// stands in its way becomes the prey instead.
TEST_F(MonsterSkillsRoomTest, TheSuiciderBlowsBesideItsPreyAndTakesTheFoeInItsWayForIt) {
    framework::AvatarBase* hero = room.MakeHero({-6.f, 0.f, 0.f}, 1);
    Monster* m = room.Spawn(15, {3.f, 0.f, 0.f});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(monster_room::Room::Until([&] { return m->allSkillLoaded(); }));
    engine::bt::VariablePtr prey = m->behaviorTree->GetVariable("Prey");
    ASSERT_TRUE(prey);
    auto preyIs = [&](const engine::GameObject* go) {
        return std::get<engine::Ref<engine::GameObject>>(prey->value).get() == go;
    };
    ASSERT_TRUE(monster_room::Room::Until([&] { return preyIs(hero->gameObject()); }, 40));

    // A second foe steps in beside it, the hero far off.
    nlohmann::json t = {
        {"name", "Decoy"},
        {"tag", "TagFriend"},
        {"layer", "Avatar"},
        {"components",
         {{{"type", "Transform"}},
          {{"type", "CapsuleCollider"}, {"center", {0, 1, 0}}, {"radius", 0.4}, {"height", 2}},
          {{"type", "PlayerStateManager"}},
          {{"type", "AvatarBase"}}}}};
    engine::GameObject* decoy = engine::Instantiate(engine::Template(t), nullptr);
    const glm::vec3 at = m->transform()->position();
    decoy->transform()->SetPosition({at.x + 0.8f, 0.f, at.z});
    framework::PlayerStateManager* psm = m->PsmNoAdd();
    ASSERT_TRUE(monster_room::Room::Until([&] { return preyIs(decoy); }, 200))
        << "the foe beside it became its prey";
    ASSERT_TRUE(monster_room::Room::Until(
        [&] { return psm->skillCur() && psm->skillCur()->gameObject()->name == "S_suicider_boom"; }, 400))
        << "it blew";
    EXPECT_LT(glm::distance(m->transform()->position(), decoy->transform()->position()), 2.f);
    EXPECT_GT(glm::distance(m->transform()->position(), hero->transform()->position()), 6.f);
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
