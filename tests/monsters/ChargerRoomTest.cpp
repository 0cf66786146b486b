// A charging bat in a chapter room as the package builds it: a rush the hero steps out of runs on
// along its line, and one that ends against a side wall leaves the bat dazed for its clip; one that
// ends in the open does not.
#include <gtest/gtest.h>

#include <algorithm>

#include "monsters/MovementTasks.h"
#include "tests/monsters/MonsterRoomTest.h"

using namespace Tamble;
using framework::PlayerState;

namespace {

class ChargerRoomTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // A start room: its four walls and nothing in the way.
        if (!room.Open(why, "scene/jiejiting", "l1s_01")) GTEST_SKIP() << why;
        engine::Random::Seed(11);
    }
    void TearDown() override { room.Close(); }
    monster_room::Room room;
};

TEST_F(ChargerRoomTest, ADodgedRushRunsOnAndOnlyAWallAtItsEndDazesTheBat) {
    struct Case {
        const char* why;
        glm::vec3 bat, hero;
        bool dazed;
    };
    // The bat takes its place a few steps off the hero on its own side, then rushes at it along x.
    const Case cases[] = {
        {"the rush carries past the hero into the right wall", {-2, 0, 0}, {3, 0, 0}, true},
        {"the rush dies out in the open", {-7, 0, 0}, {-4, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Monster* bat = room.Spawn(100011, c.bat);  // a chapter-one bat on the charging tree
        ASSERT_NE(bat, nullptr);
        framework::AvatarBase* hero = room.MakeHero(c.hero, 1);
        auto* psm = bat->PsmNoAdd();
        ASSERT_TRUE(monster_room::Room::Until([&] { return psm->CurStateType() == PlayerState::Skill; }, 600))
            << "it rushes";
        const float from = bat->transform()->position().x;
        const float aimedAt = hero->transform()->position().x;
        // Aimed as it takes off, then the hero steps aside out of its line.
        monster_room::Room::Frames(14);
        PlaceAvatar(hero, hero->transform()->position() + glm::vec3(0, 0, 3));
        // The rush, then what follows it up to where the next run of the tree could begin.
        float reach = from, performTime = 0.f;
        for (int i = 0; i < 200 && psm->CurStateType() == PlayerState::Skill; ++i) {
            monster_room::Room::Frames(1);
            reach = std::max(reach, bat->transform()->position().x);
        }
        ASSERT_NE(psm->CurStateType(), PlayerState::Skill) << "the rush ended";
        for (const float end = engine::Time::time() + 1.4f; engine::Time::time() < end;) {
            monster_room::Room::Frames(1);
            if (psm->CurStateType() == PlayerState::Perform) performTime += engine::Time::deltaTime();
        }
        EXPECT_GT(reach, aimedAt + 2.f) << "it ran on past where the hero stood";
        if (c.dazed) {
            EXPECT_GT(reach, 7.f) << "up to the wall";
            EXPECT_EQ(psm->performName(), "dazed");
            // The dazed clip lasts a second; without it the performance would end at once.
            EXPECT_GT(performTime, 0.9f);
        } else {
            EXPECT_LT(reach, 7.f);
            EXPECT_EQ(performTime, 0.f);
        }
        // The daze is spent: the flag the wall set is down again.
        auto var = bat->GetComponent<engine::bt::BehaviorTree>()->GetVariable("perform");
        ASSERT_TRUE(var);
        EXPECT_FALSE(std::get<bool>(var->value)) << "the next rush starts undazed";
        engine::Destroy(bat->gameObject());
        engine::Destroy(hero->gameObject());
        monster_room::Room::Frames(2);
    }
}

}  // namespace
