// Monster moves that their skill object's own clip drives, as the package ships them, cast by the
// monster's state machine in the monster test room.
#include <gtest/gtest.h>

#include <vector>

#include "hero/SkillHock.h"
#include "monsters/MovementTasks.h"
#include "tests/monsters/MonsterRoomTest.h"

using namespace Tamble;
using framework::PlayerState;

namespace {

using monster_room::Room;

class SkillTimelineRoomTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!room.Open(why, "level/monster_test", "MonsterTestRoom")) GTEST_SKIP() << why;
        engine::Random::Seed(7);
    }
    void TearDown() override { room.Close(); }

    // The monster of the row at `at`, its skills loaded and its tree stopped, so that only the test casts.
    Monster* Caster(uint32_t row, glm::vec3 at) {
        Monster* m = room.Spawn(row, at);
        if (!m || !Room::Until([&] { return m->allSkillLoaded(); })) return nullptr;
        room.room->SetAIRunning(false);
        Place(m, at);
        return m;
    }
    static void Place(framework::AvatarBase* a, glm::vec3 at) {
        PlaceAvatar(a, at);
        Room::Frames(2);
    }
    static framework::SkillInfo* SkillOf(framework::AvatarBase* a, const std::string& name) {
        for (const auto& slot : a->PsmNoAdd()->skillList)
            if (slot.skillInfo && slot.skillInfo->gameObject()->name == name) return slot.skillInfo.get();
        return nullptr;
    }
    // Turns to the hero and casts through the state machine, as the tree's task does.
    static bool Cast(framework::AvatarBase* caster, framework::AvatarBase* hero, const std::string& name) {
        framework::SkillInfo* skill = SkillOf(caster, name);
        if (!skill) return false;
        auto* psm = caster->PsmNoAdd();
        psm->SetDir(hero->transform()->position() - caster->transform()->position());
        return psm->TryUseSkill(skill, false, true, "");
    }

    Room room;
};

TEST_F(SkillTimelineRoomTest, TheShieldsHookReachesTheHeroPullsHimInAndComesBack) {
    Monster* shield = Caster(100012, {0.f, 0.f, 0.f});
    ASSERT_NE(shield, nullptr);
    framework::AvatarBase* hero = room.MakeHero({4.5f, 0.f, 0.f}, 1);
    Place(hero, {4.5f, 0.f, 0.f});
    framework::SkillInfo* skill = SkillOf(shield, "S_shield_hook");
    ASSERT_NE(skill, nullptr);
    auto* hook = skill->GetComponent<SkillHock>();
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(Cast(shield, hero, "S_shield_hook"));

    // The phases in the order they come, and how far the hook's end got from the shield.
    std::vector<SkillHock::HockState> phases;
    float reach = 0.f;
    for (int i = 0; i < 80; ++i) {
        Room::Frames(1);
        if (phases.empty() || phases.back() != hook->hockState) phases.push_back(hook->hockState);
        if (hook->cEndTransform)
            reach = std::max(reach, hook->cEndTransform->position().x - shield->transform()->position().x);
    }
    using S = SkillHock::HockState;
    // Out until it is at the hero, then the strike and the way back.
    const std::vector<S> expected{S::HOCK_NONE, S::HOCK_EXTEND, S::HOCK_NONE,
                                  S::HOCK_WAIT, S::HOCK_BACK,   S::HOCK_NONE};
    EXPECT_EQ(phases, expected);
    EXPECT_GT(reach, 3.f);
    EXPECT_LT(reach, 4.5f) << "it stops a unit short of the hero";
    EXPECT_TRUE(hook->skillGo) << "the strike was made";
    EXPECT_LT(hero->transform()->position().x, 4.5f - 0.5f) << "the strike pulls the hero in";
    ASSERT_TRUE(hook->endGo);
    EXPECT_FALSE(hook->endGo->activeSelf()) << "back at the shield, the hook is put away";
}

TEST_F(SkillTimelineRoomTest, TheSuicidersLeapLandsWhereTheHeroStood) {
    // The hero is in the room before the monster, as in play: the leap takes its foe at its first frame.
    const glm::vec3 stood{4.f, 0.f, 1.5f};
    framework::AvatarBase* hero = room.MakeHero(stood, 1);
    Place(hero, stood);
    Monster* suicider = Caster(300016, {0.f, 0.f, 0.f});
    ASSERT_NE(suicider, nullptr);
    ASSERT_TRUE(Cast(suicider, hero, "S_suicider_leap"));
    Room::Frames(12);
    // The hero steps away once the leap is under way: it still lands where he stood.
    Place(hero, {4.f, 0.f, -3.f});
    Room::Until([&] { return suicider->PsmNoAdd()->CurStateType() == PlayerState::Idle; }, 80);
    const glm::vec3 at = suicider->transform()->position();
    EXPECT_LT(glm::length(glm::vec2(at.x - stood.x, at.z - stood.z)), 0.6f) << at.x << "," << at.z;
}

}  // namespace
