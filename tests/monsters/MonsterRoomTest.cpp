// A slime in the sample room with a passive hero: a real swing shows a damage number and takes attack
// minus defence, the kill plays the death effects once, the slime walks to the hero and bites, and a
// seeded engine random gives the same room frame by frame.
#include "tests/monsters/MonsterRoomTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <glm/geometric.hpp>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "monsters/MovementTasks.h"
#include "ui/FxComponents.h"

using namespace Tamble;
using framework::PlayerState;

namespace {

class MonsterRoomTest : public testing::Test {
protected:
    // A room that cannot open skips the test instead of failing it. TearDown still runs after a
    // skip, so Close is also called on a room that did not open.
    void SetUp() override {
        std::string why;
        if (!room.Open(why)) GTEST_SKIP() << why;
    }
    void TearDown() override { room.Close(); }
    // Objects already marked for destruction stay in the list for a while, so they are left out of
    // the count.
    static int Count(const std::string& name) {
        int n = 0;
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go->name == name && !go->IsDestroying()) ++n;
        return n;
    }
    // rfind with position 0 matches at the start of the name alone, so copies with a suffix after
    // HurtNumTemplate count too.
    int LiveNumbers() const {
        int n = 0;
        for (engine::Transform* c : room.hurtNum->windowGO->transform()->children())
            if (c->gameObject()->name.rfind("HurtNumTemplate", 0) == 0 && !c->gameObject()->IsDestroying())
                ++n;
        return n;
    }
    monster_room::Room room;
};

TEST_F(MonsterRoomTest, TheHerosSwingShowsANumberAndTheKillCountsOnce) {
    engine::Random::Seed(5);
    Monster* slime = room.Spawn(10, {1.f, 0.f, 0.f});
    ASSERT_NE(slime, nullptr);
    slime->SetAIRunning(false);  // it stands still for the swings
    ASSERT_EQ(room.room->enemyDataList.size(), 1u);
    MonsterData* md = room.room->enemyDataList[0];
    // Skills arrive some frames after the spawn; skillList is checked once they are all in.
    ASSERT_TRUE(monster_room::Room::Until([&] { return slime->allSkillLoaded(); }));
    ASSERT_EQ(slime->PsmNoAdd()->skillList.size(), 1u);
    EXPECT_EQ(slime->PsmNoAdd()->skillList[0].skillInfo->gameObject()->name, "S_slime_attack");
    EXPECT_EQ(md->hp->Current(), 20);

    framework::AvatarBase* hero = room.MakeHero({0.f, 0.f, 0.f}, 7);
    monster_room::Room::Frames(2);
    // The effect counts are taken inside the death callback, since the effects may be gone again
    // by the time the swing returns.
    int deaths = 0, boom1 = 0, boom2 = 0;
    // Heard after the monster's own death handler: both effects are out by then.
    slime->onAvatarDead.Add(this, "count", [&](framework::AvatarBase*) {
        ++deaths;
        boom1 = Count("FX_Monster_boom_Clip01(Clone)");
        boom2 = Count("FX_Monster_boom_Clip02(Clone)");
    });
    // The state machine can refuse a cast, so it is asked again each frame, up to 60 times. The
    // wait for Idle then lets the swing play out, so that the next call starts from rest.
    auto swing = [&] {
        auto* psm = hero->PsmNoAdd();
        bool cast = false;
        for (int i = 0; i < 60 && !cast; ++i) {
            cast = psm->TryUseSkill(psm->skillList[0].skillInfo.get(), false, true, "");
            if (!cast) monster_room::Room::Frames(1);
        }
        ASSERT_TRUE(cast);
        monster_room::Room::Until([&] { return psm->CurStateType() == PlayerState::Idle; }, 80);
    };
    swing();
    EXPECT_EQ(md->hp->Current(), 13) << "attack 7, defence 0";
    EXPECT_GE(LiveNumbers(), 1);
    EXPECT_LT(slime->hpPercentage(), 1.f);
    // Two more hits of 7 take 13 to 6 and then to 0: the last one exceeds what is left, and the
    // health stops at 0 instead of going to -1.
    swing();
    swing();
    EXPECT_EQ(md->hp->Current(), 0);
    EXPECT_TRUE(slime->Dead());
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(boom1, 1);
    EXPECT_EQ(boom2, 1);
    EXPECT_TRUE(room.room->enemyDataList.empty());
    EXPECT_EQ(room.game->playDataStatistics->killEnemyCnt, 1);
    // A late swing where the slime fell does nothing more; its body goes once its death has played.
    const engine::Ref<Monster> body(slime);
    swing();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(room.game->playDataStatistics->killEnemyCnt, 1);
    // The Ref turns false once the slime's object is destroyed, which must happen within 200
    // frames.
    ASSERT_TRUE(monster_room::Room::Until([&] { return !body; }, 200)) << "the dead slime stays";
}

TEST_F(MonsterRoomTest, TheSlimeWalksToTheHeroAndBites) {
    Monster* slime = room.Spawn(10, {-5.f, 0.f, 1.f});
    ASSERT_NE(slime, nullptr);
    framework::AvatarBase* hero = room.MakeHero({3.f, 0.f, 0.f}, 1);
    bool walked = false, cast = false;
    // Ends at the first hit on the hero or after 800 frames. The states are sampled every frame
    // because both the walk and the bite are over by the time the checks run.
    for (int i = 0; i < 800 && room.heroData->hits == 0; ++i) {
        monster_room::Room::Frames(1);
        const PlayerState s = slime->PsmNoAdd()->CurStateType();
        walked = walked || s == PlayerState::MoveToTarget;
        cast = cast || s == PlayerState::Skill;
    }
    EXPECT_TRUE(walked);
    EXPECT_TRUE(cast);
    EXPECT_GE(room.heroData->hits, 1);
    EXPECT_LT(room.heroData->hearts->Current(), 12);
    const glm::vec3 p = slime->transform()->position(), h = hero->transform()->position();
    // The slime starts 8 units away along x, so ending within 1.8 also proves that it came over.
    EXPECT_LT(std::abs(p.x - h.x), 1.2f + 0.6f) << "within its offset of the hero";
}

// A tree stopped while its task walks the slime stops the walk too, and lets it walk on once it runs
// again.
TEST_F(MonsterRoomTest, AStoppedTreeStopsTheWalkItsTaskStarted) {
    // Each case pairs a way to stop the tree with the call that undoes it, so the same steps check
    // the halt and the restart.
    struct Case {
        const char* why;
        std::function<void(Monster*, MonsterData*)> stop, go;
    };
    const Case cases[] = {
        {"the room's AI off", [&](Monster*, MonsterData*) { room.room->SetAIRunning(false); },
         [&](Monster*, MonsterData*) { room.room->SetAIRunning(true); }},
        {"the frozen buff", [](Monster*, MonsterData* md) { md->addBuff(100012); },
         [](Monster*, MonsterData* md) { md->removeBuff(100012); }},
        {"the tree disabled", [](Monster* m, MonsterData*) { m->SetAIRunning(false); },
         [](Monster* m, MonsterData*) { m->SetAIRunning(true); }},
    };
    room.MakeHero({4.f, 0.f, 0.f}, 1);
    for (const Case& c : cases) {
        // It starts 9 units from the hero along x, far enough that the walk is still under way
        // when the tree is stopped.
        Monster* slime = room.Spawn(10, {-5.f, 0.f, 1.f});
        ASSERT_NE(slime, nullptr) << c.why;
        MonsterData* md = room.room->enemyDataList.back();
        ASSERT_TRUE(monster_room::Room::Until([&] {
            return slime->PsmNoAdd()->CurStateType() == PlayerState::MoveToTarget;
        })) << c.why
            << ": the slime never walked";
        c.stop(slime, md);
        // The stop gets two frames to take effect before the resting place is noted; from there a
        // drift below 0.2 is allowed.
        monster_room::Room::Frames(2);
        const glm::vec3 stopped = slime->transform()->position();
        const float from = engine::Time::time();
        // Measures 1.5 s on the engine's clock, not in frames; the 600 frames are just a bound on
        // the wait.
        monster_room::Room::Until([&] { return engine::Time::time() - from > 1.5f; }, 600);
        EXPECT_LT(glm::distance(slime->transform()->position(), stopped), 0.2f) << c.why << ": it walked on";
        c.go(slime, md);
        // Distance is taken from the resting place, so the slime has to cover more than 0.5 after
        // the restart.
        EXPECT_TRUE(monster_room::Room::Until(
            [&] { return glm::distance(slime->transform()->position(), stopped) > 0.5f; }, 300))
            << c.why << ": it never walked again";
        engine::Destroy(slime->gameObject());
        monster_room::Room::Frames(2);
        // Destroying the object is not a kill, so the list is emptied by hand to keep this slime's
        // data out of the next case.
        room.room->enemyDataList.clear();
    }
}

// A heavy skill (damage level 2) makes the monster's outline blink while it runs; a light one not.
TEST_F(MonsterRoomTest, TheOutlineBlinksWhileAHeavySkillRuns) {
    // Finds the component by its registered name and passes over one that is being destroyed, so a
    // blink on its way out counts as ended.
    const auto blinking = [](Monster* m) {
        for (const auto& c : m->gameObject()->components())
            if (c && !c->IsDestroying() && engine::ComponentRegistry::Instance().NameOf(*c) == "OutLineBlink")
                return true;
        return false;
    };
    room.MakeHero({3.f, 0.f, 0.f}, 1);
    for (int lev : {1, 2}) {
        Monster* slime = room.Spawn(10, {-2.f, 0.f, 0.f});
        ASSERT_NE(slime, nullptr);
        ASSERT_TRUE(monster_room::Room::Until([&] { return slime->allSkillLoaded(); }));
        ASSERT_FALSE(slime->PsmNoAdd()->skillList.empty());
        // The level is set on the loaded skill before the slime attacks, so the same skill runs
        // once as light and once as heavy.
        slime->PsmNoAdd()->skillList[0].skillInfo->SetDamageLev(lev);
        bool blinkedInSkill = false;
        // The reset after the skill still belongs to it: a blink seen in either state counts.
        const auto inSkill = [&] {
            const PlayerState st = slime->PsmNoAdd()->CurStateType();
            return st == PlayerState::Skill || st == PlayerState::SkillReset;
        };
        ASSERT_TRUE(monster_room::Room::Until(
            [&] { return slime->PsmNoAdd()->CurStateType() == PlayerState::Skill; }, 800))
            << "level " << lev << ": the slime never attacked";
        // The blink is looked for before the frame is run, so the frame in which the skill began
        // is sampled as well.
        for (int i = 0; i < 600 && inSkill(); ++i) {
            blinkedInSkill |= blinking(slime);
            monster_room::Room::Frames(1);
        }
        EXPECT_EQ(blinkedInSkill, lev == 2) << "level " << lev;
        // The blink has two frames after the skill to go away.
        monster_room::Room::Frames(2);
        EXPECT_FALSE(blinking(slime)) << "level " << lev << ": the blink stayed after the skill";
        engine::Destroy(slime->gameObject());
        monster_room::Room::Frames(2);
        room.room->enemyDataList.clear();
    }
}

// The package's suicider walks up to the hero and sets off its boom, a heavy skill: its outline blinks
// on its outlined body while the boom runs.
TEST_F(MonsterRoomTest, TheSuicidersHeavyBoomBlinksItsOutlinedBody) {
    room.MakeHero({2.f, 0.f, 0.f}, 1);
    Monster* suicider = room.Spawn(300016, {-2.f, 0.f, 0.f});
    ASSERT_NE(suicider, nullptr);
    ASSERT_TRUE(monster_room::Room::Until([&] { return suicider->allSkillLoaded(); }));
    // Returns the live component itself, or null when there is none, because the test reads its
    // tweens and not just its presence.
    const auto blink = [&]() -> OutLineBlink* {
        for (const auto& c : suicider->gameObject()->components())
            if (auto* b = dynamic_cast<OutLineBlink*>(c.get()); b && !b->IsDestroying()) return b;
        return nullptr;
    };
    ASSERT_TRUE(monster_room::Room::Until(
        [&] { return suicider->PsmNoAdd()->CurStateType() == PlayerState::Skill; }, 800))
        << "the suicider never set off its boom";
    // Stops the test on null, since the next check dereferences the result.
    ASSERT_TRUE(blink()) << "no blink while the boom runs";
    EXPECT_FALSE(blink()->tweenerList.empty()) << "the blink found no outlined body to tween";
}

// The same seed gives the same positions, frame by frame.
TEST_F(MonsterRoomTest, ASeededRoomReplays) {
    // Records two positions a frame, slime then bat, so 240 frames give 480 samples: even indexes
    // are the slime's, odd ones the bat's. Sample 101 is the bat in the 51st frame.
    auto run = [&](std::vector<glm::vec3>& track) {
        // Seeded before the spawns, so that random numbers drawn while the monsters are set up
        // repeat too.
        engine::Random::Seed(1234);
        Monster* slime = room.Spawn(10, {-5.f, 0.f, 1.f});
        Monster* bat = room.Spawn(11, {5.f, 0.f, -2.f});
        ASSERT_TRUE(slime && bat);
        room.MakeHero({0.f, 0.f, 0.f}, 1);
        for (int i = 0; i < 240; ++i) {
            monster_room::Room::Frames(1);
            track.push_back(slime->transform()->position());
            track.push_back(bat->transform()->position());
        }
    };
    std::vector<glm::vec3> first, second;
    run(first);
    // The second run needs a newly opened room; otherwise the creatures of the first would still
    // be standing in it.
    room.Close();
    std::string why;
    ASSERT_TRUE(room.Open(why)) << why;
    run(second);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Compares exactly, without a tolerance: a difference in the last bit already means that
        // the runs parted, and the index tells where.
        ASSERT_EQ(first[i], second[i]) << "sample " << i;
    }
    // And they moved.
    EXPECT_NE(first.front(), first[first.size() - 2]);
}

}  // namespace

// A creature shoved out of the room falls beyond the floor; it comes back to the walkable floor nearest
// to where it left. One high above the floor, or resting on it, is left where physics takes it.
TEST_F(MonsterRoomTest, ACreatureFallenOutOfTheLevelComesBackToTheFloor) {
    struct Case {
        const char* what;
        glm::vec3 at, velocity;
        bool putBack;
    };
    // Height and not speed decides: the creature thrown high falls at 10, faster than the two that
    // are put back, yet it is above the floor and must be left alone.
    const Case cases[] = {
        {"beyond the east edge, falling", {11.f, -3.5f, 1.f}, {0.f, -8.f, 0.f}, true},
        {"below the middle of the floor, falling", {0.f, -4.f, 0.f}, {0.f, -9.f, 0.f}, true},
        {"thrown high, coming down", {2.f, 12.f, 1.f}, {0.f, -10.f, 0.f}, false},
        {"standing on the floor", {-3.f, 0.f, 1.f}, {0.f, 0.f, 0.f}, false},
    };
    framework::AvatarBase* hero = room.MakeHero({0.f, 0.f, 0.f}, 1);
    Monster* slime = room.Spawn(10, {-5.f, 0.f, 1.f});
    ASSERT_TRUE(slime);
    // Hero and slime go through the same four cases, since the rule belongs to what they share as
    // avatars. The cast gives both list entries one type.
    for (framework::AvatarBase* who : {hero, static_cast<framework::AvatarBase*>(slime)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(who->gameObject()->name) + ": " + c.what);
            // A new capture for each case, so a message from an earlier fall cannot pass for one
            // from this case.
            engine::Log::Capture log;
            Tamble::PlaceAvatar(who, c.at);
            who->rig()->SetVelocity(c.velocity);
            monster_room::Room::Frames(3);
            const glm::vec3 p = who->transform()->position();
            // The log line tells a real put-back from a creature that merely happens to be near
            // the floor.
            const bool back = log.Contains("fell out of the level");
            EXPECT_EQ(back, c.putBack);
            // Being put back is reported below warning level, so neither outcome may log a warning
            // or an error.
            EXPECT_EQ(log.Count(engine::LogLevel::Warn) + log.Count(engine::LogLevel::Error), 0);
            if (c.putBack) {
                EXPECT_NEAR(p.y, 0.f, 0.5f);
                EXPECT_LE(std::fabs(p.x), 8.f);
                EXPECT_LE(std::fabs(p.z), 5.f);
                // The creature went in falling at 8 or 9; that speed must not come back with it,
                // or it would hit the floor at full fall.
                EXPECT_GT(who->rig()->velocity().y, -3.f);
            } else {
                EXPECT_GT(p.y, -1.f);  // on its way down, or on the floor
                // Left to physics with no sideways velocity, it stays over the x where it was
                // placed.
                EXPECT_NEAR(p.x, c.at.x, 0.5f);
            }
        }
    }
}
