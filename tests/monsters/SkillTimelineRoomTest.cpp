// Monster moves that their skill object's own clip drives, as the package ships them, cast by the
// monster's state machine in the monster test room.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/Animator.h"
#include "framework/core/Util.h"
#include "hero/SkillDelayKinds.h"
#include "hero/SkillHock.h"
#include "hero/SkillProjectiles.h"
#include "monsters/MovementTasks.h"
#include "tests/monsters/CastingRoomTest.h"

using namespace Tamble;
using framework::PlayerState;

namespace {

using monster_room::Room;
using skillcast::Cast;
using skillcast::SkillOf;

// Casts single monster skills in the test room and follows what they make, frame by frame. Each
// test places a hero and a caster in the room that the fixture holds, casts by skill name through
// the monster's state machine, then steps frames and checks the outcome. Projectiles are found by
// searching the live objects for a parentless one with the behaviour in question. They can be
// destroyed while frames run, so the tests hold them in an engine::Ref, which turns false once the
// object is gone.
class SkillTimelineRoomTest : public CastingRoomTest {
protected:
    // The live copies of a skill that carry behaviour T, away from their caster.
    template <class T>
    static std::vector<engine::GameObject*> LooseCopies() {
        // Raw pointers, good only until frames run again; a caller that steps on must wrap the one
        // it wants in a Ref. Objects already marked for destruction are left out, so a spent copy
        // is not taken for a new one.
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go->GetComponent<T>() && !go->transform()->parent() && !go->IsDestroyPending())
                out.push_back(go);
        return out;
    }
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
        // A phase is noted only when it differs from the last one noted, so NONE, NONE, EXTEND,
        // EXTEND, NONE over five frames gives three entries. That is how HOCK_NONE can stand three
        // times in the expected list.
        if (phases.empty() || phases.back() != hook->hockState) phases.push_back(hook->hockState);
        // The throw runs along x, from 0 towards the hero at 4.5, so the x difference alone is the
        // distance. The maximum is kept because the end comes back before the loop is over.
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
    // Measured on the ground plane, height left out. The hero moved from z 1.5 to z -3, 4.5 units
    // away, so a landing within 0.6 of the first spot cannot be one that followed him.
    EXPECT_LT(glm::length(glm::vec2(at.x - stood.x, at.z - stood.z)), 0.6f) << at.x << "," << at.z;
}

TEST_F(SkillTimelineRoomTest, TheRollersSpikeWaitsThenFliesAtTheHeroAlongItsFacing) {
    // Run once to each side. Multiplying x by side lets one check serve both: with side -1, a
    // spike going from x -1 to x -5 gives (-5 + 1) * -1 = 4, which passes the 3 unit check.
    for (const float side : {1.f, -1.f}) {
        SCOPED_TRACE(side);
        if (side < 0.f) {
            room.Close();
            std::string why;
            ASSERT_TRUE(room.Open(why, "level/monster_test", "MonsterTestRoom")) << why;
        }
        const glm::vec3 heroAt{6.f * side, 0.f, 0.f};
        framework::AvatarBase* hero = room.MakeHero(heroAt, 1);
        Place(hero, heroAt);
        Monster* roller = Caster(100013, {0.f, 0.f, 0.f});
        ASSERT_NE(roller, nullptr);
        ASSERT_TRUE(CastWhenReady(roller, hero, "S_roller_spikes"));
        ASSERT_TRUE(Room::Until([] { return !LooseCopies<MoveToTarget>().empty(); }, 40));
        engine::GameObject* spike = LooseCopies<MoveToTarget>().front();
        engine::Ref<engine::GameObject> held(spike);
        const glm::vec3 start = spike->transform()->position();
        EXPECT_GT(start.x * side, 0.2f) << "it appears in front of the roller";
        Room::Frames(16);  // 0.4 s: still waiting
        EXPECT_NEAR(spike->transform()->position().x, start.x, 0.01f);
        // Also ends when the spike is gone, and the assert on held below then stops the test
        // before the raw pointer is read again.
        ASSERT_TRUE(Room::Until([&] { return room.heroData->hits > 0 || !held; }, 60));
        EXPECT_GT(room.heroData->hits, 0) << "the spike flew into the hero";
        ASSERT_TRUE(held);
        EXPECT_GT((spike->transform()->position().x - start.x) * side, 3.f) << "along the roller's facing";
        EXPECT_NEAR(spike->transform()->position().z, start.z, 0.01f);
        Room::Frames(100);
        EXPECT_FALSE(held) << "spent after its time";
    }
}

TEST_F(SkillTimelineRoomTest, TheSummonersStaffGlowsAtEachCastAndItsOrbHomesInOnTheHero) {
    framework::AvatarBase* hero = room.MakeHero({5.f, 0.f, 2.f}, 1);
    Place(hero, {5.f, 0.f, 2.f});
    Monster* summoner = Caster(500018, {0.f, 0.f, 0.f});
    ASSERT_NE(summoner, nullptr);
    engine::GameObject* staff = framework::Util::Find(summoner->gameObject(), "Staff", true, false);
    ASSERT_NE(staff, nullptr);
    auto* animator = staff->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    auto glowing = [&] { return animator->machine().GetCurrentAnimatorStateInfo().IsName("glow"); };
    for (int cast = 0; cast < 2; ++cast) {
        SCOPED_TRACE(cast);
        EXPECT_FALSE(glowing()) << "the staff is still between casts";
        ASSERT_TRUE(CastWhenReady(summoner, hero, "S_summoner_orbs"));
        Room::Frames(2);
        EXPECT_TRUE(glowing());
        // Long enough for the glow to end; the next pass begins by checking that it has.
        Room::Frames(60);
    }
    // The second cast's orb: it comes out at the staff and closes in on the hero, off the staff's line.
    ASSERT_TRUE(Room::Until([] { return !LooseCopies<SkillFollowToPlayer>().empty(); }, 40));
    engine::Ref<engine::GameObject> orb(LooseCopies<SkillFollowToPlayer>().front());
    // The first cast's orb may already have hit, so the wait below looks for a rise above this
    // count and not for any hit at all.
    const int hitsBefore = room.heroData->hits;
    // Reads through orb, so the Ref must be checked before each call that follows a run of frames.
    auto gap = [&] {
        const glm::vec3 d = hero->transform()->position() - orb->transform()->position();
        return glm::length(glm::vec2(d.x, d.z));
    };
    const float first = gap();
    Room::Frames(30);
    ASSERT_TRUE(orb);
    EXPECT_LT(gap(), first - 1.f);
    EXPECT_GT(orb->transform()->position().z, 0.3f) << "it turns towards the hero's side";
    EXPECT_TRUE(Room::Until([&] { return room.heroData->hits > hitsBefore; }, 120)) << "the orb reached him";
    Room::Frames(160);
    EXPECT_FALSE(orb) << "gone with its copy's life";
}

TEST_F(SkillTimelineRoomTest, TheBouncersMissileClimbsMarksTheHeroAndDivesOntoHim) {
    const glm::vec3 heroAt{6.f, 0.f, 0.f};
    framework::AvatarBase* hero = room.MakeHero(heroAt, 1);
    Place(hero, heroAt);
    Monster* bouncer = Caster(400017, {0.f, 0.f, 0.f});
    ASSERT_NE(bouncer, nullptr);
    ASSERT_TRUE(CastWhenReady(bouncer, hero, "S_bouncer_volley"));
    ASSERT_TRUE(Room::Until([] { return !LooseCopies<missileControl>().empty(); }, 40));
    engine::Ref<engine::GameObject> missile(LooseCopies<missileControl>().front());
    // A plain pointer into the missile's own component, so it lasts no longer than the missile.
    // The loop below therefore tests missile before control->state, and the assert after it comes
    // before the last read.
    auto* control = missile->GetComponent<missileControl>();
    Room::Frames(2);
    EXPECT_TRUE(control->skillRange) << "a marker lies at the hero";
    float top = 0.f;
    glm::vec3 landed{0.f};
    for (int i = 0; i < 120 && missile && control->state != 3; ++i) {
        Room::Frames(1);
        if (missile) top = std::max(top, missile->transform()->position().y);
        // Checked again after the frame, which may have removed the missile; landed then keeps the
        // last position seen.
        if (missile) landed = missile->transform()->position();
    }
    ASSERT_TRUE(missile);
    EXPECT_EQ(control->state, 3) << "it came down";
    EXPECT_GT(top, 2.f) << "it climbed first";
    EXPECT_LT(glm::length(glm::vec2(landed.x - heroAt.x, landed.z - heroAt.z)), 1.f)
        << landed.x << "," << landed.z;
    EXPECT_GT(room.heroData->hits, 0);
}

TEST_F(SkillTimelineRoomTest, EveryThrowsHookGoesWithTheShield) {
    framework::AvatarBase* hero = room.MakeHero({4.5f, 0.f, 0.f}, 1);
    Place(hero, {4.5f, 0.f, 0.f});
    Monster* shield = Caster(100012, {0.f, 0.f, 0.f});
    ASSERT_NE(shield, nullptr);
    auto hookEnds = [] {
        int n = 0;
        // rfind with position 0 matches only at the start of the name, so whatever follows the
        // prefix is accepted. Ends that were put away are inactive but still counted, which the
        // expected 2 relies on.
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go->name.rfind("HookEnd", 0) == 0 && !go->transform()->parent() && !go->IsDestroyPending())
                ++n;
        return n;
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(CastWhenReady(shield, hero, "S_shield_hook"));
        Room::Frames(60);
        // The strike pulls the hero in, so he is put back to give the next throw the same
        // distance.
        Place(hero, {4.5f, 0.f, 0.f});
    }
    EXPECT_EQ(hookEnds(), 2) << "each throw has its own end, put away after it";
    engine::Destroy(shield->gameObject());
    // The ends have no parent, so they would not go as children of the shield; the frames let its
    // removal take effect and reach them.
    Room::Frames(2);
    EXPECT_EQ(hookEnds(), 0);
}

}  // namespace
