// The repeating skills on creatures built in code: when the copies come, where each kind places them,
// and a caster without the named skill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/SkillRepeat.h"

namespace {

using framework::AvatarBase;
using framework::SkillInfo;

// Checks when the copies of a repeated skill appear and where they end up, by stepping the engine
// frame by frame. SetUp resets the engine, then puts a template skill, S_bolt, in the caster's
// list and creates a second skill object, rain, for the tests to hang a repeating component on.
// Calling BeginSkill on rain starts the repetition, and Copies finds the results by their clone
// name. A copy from one phase is still counted in the next unless the test destroys it.
class SkillRepeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        framework::RegisterCreatureComponents();
        caster = Creature("Caster", {1, 0, 2}, "TagEnemy");
        // The skill to repeat, in the caster's list; every copy notes its begin.
        auto* bolt = engine::GameObject::Create("S_bolt");
        bolt->transform()->SetParent(caster->transform(), false);
        auto* info = bolt->AddComponent<SkillInfo>();
        framework::SkillControlInfo slot;
        slot.skillInfo = info;
        caster->PsmNoAdd()->skillList.push_back(slot);
        auto* own = engine::GameObject::Create("S_rain");
        own->transform()->SetParent(caster->transform(), false);
        // With the caster at (1, 0, 2) this offset puts the repeating skill at (1, 2, 2) in the
        // world, which is where a copy without a bone is expected.
        own->transform()->SetLocalPosition({0, 2, 0});
        rain = own->AddComponent<SkillInfo>();
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    static AvatarBase* Creature(const std::string& name, glm::vec3 at, const char* tag) {
        auto* go = engine::GameObject::Create(name);
        go->tag = tag;
        go->transform()->SetPosition(at);
        auto* a = go->AddComponent<AvatarBase>();
        a->rig()->useGravity = false;
        go->AddComponent<framework::PlayerStateManager>();
        return a;
    }
    static std::vector<engine::GameObject*> Copies() {
        std::vector<engine::GameObject*> out;
        // The name test leaves out the template itself. Objects waiting for destruction are
        // skipped too, so a destroyed copy drops out of the count at once. Tests read later
        // elements as newer copies and so rely on creation order here.
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go->name == "S_bolt(Clone)" && !go->IsDestroyPending()) out.push_back(go);
        return out;
    }
    // Frames until the next copy appears; the time it appeared at.
    float NextCopyAt(size_t have, int limit = 200) {
        // Pass the number of copies already there. At the frame limit the loop gives up without a
        // failure and still returns the time, so callers check the count or the time afterwards.
        for (int i = 0; i < limit && Copies().size() <= have; ++i) Frames(1);
        return engine::Time::time();
    }
    AvatarBase* caster = nullptr;
    SkillInfo* rain = nullptr;
};

TEST_F(SkillRepeatTest, OnceComesAfterTheDelayAFrameAndTheIntervalThenForeverEveryInterval) {
    auto* once = rain->gameObject()->AddComponent<Tamble::UseRepeatSkill>();
    once->repeatSkillName = "S_bolt";
    once->repeatForever = false;
    once->delay = 0.5f;
    once->shootDelay = 0.25f;
    const float begin = engine::Time::time();
    rain->BeginSkill();
    // That is 0.775 s after the begin. The tolerance of 0.03 is a little more than one frame of
    // 0.025 s, since a copy can appear only on a frame.
    EXPECT_NEAR(NextCopyAt(0) - begin, 0.5f + 0.025f + 0.25f, 0.03f);
    // Two seconds, eight intervals of 0.25 s: ample time for an unwanted second copy to show.
    Frames(80);
    EXPECT_EQ(Copies().size(), 1u);
    engine::GameObject* copy = Copies()[0];
    EXPECT_EQ(copy->transform()->parent(), nullptr) << "detached";
    EXPECT_EQ(copy->transform()->position(), glm::vec3(1, 2, 2)) << "no bone: at the component";
    EXPECT_EQ(copy->GetComponent<SkillInfo>()->avatar(), caster);

    // The one-shot component goes before the next BeginSkill on the same object, so that the new
    // component alone answers it.
    engine::Destroy(once);
    Frames(1);
    auto* ever = rain->gameObject()->AddComponent<Tamble::UseRepeatSkill>();
    ever->repeatSkillName = "S_bolt";
    ever->lifeTime = 5.f;
    const float start = engine::Time::time();
    rain->BeginSkill();
    std::vector<float> at;
    // Counting starts at 1 because the copy of the first phase still exists; the three times
    // belong to copies two, three and four.
    for (size_t have = 1; have < 4; ++have) at.push_back(NextCopyAt(have) - start);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 1.025f, 0.03f);
    EXPECT_NEAR(at[1] - at[0], 1.f, 0.03f);
    EXPECT_NEAR(at[2] - at[1], 1.f, 0.03f);
    EXPECT_FLOAT_EQ(Copies().back()->GetComponent<SkillInfo>()->lifeTime(), 5.f);
    caster->SetDead(true);
    const size_t made = Copies().size();
    // 2.5 s at one copy per second would bring at least two more if the death were ignored.
    Frames(100);
    EXPECT_LE(Copies().size(), made + 1) << "a dead caster stops it after at most one more";
}

TEST_F(SkillRepeatTest, ABoneCarriesTheCopyAndTheAimedKindPutsItOnTheFoe) {
    auto* bone = engine::GameObject::Create("hand_r");
    bone->transform()->SetParent(caster->transform(), false);
    bone->transform()->SetLocalPosition({0.5f, 1, 0});
    bone->SetActive(false);  // found also when inactive
    auto* atBone = rain->gameObject()->AddComponent<Tamble::UseRepeatSkill>();
    atBone->repeatSkillName = "S_bolt";
    atBone->repeatForever = false;
    atBone->BoneName = "hand_r";
    rain->BeginSkill();
    NextCopyAt(0);
    ASSERT_EQ(Copies().size(), 1u);
    EXPECT_EQ(Copies()[0]->transform()->position(), glm::vec3(1.5f, 1, 2));
    engine::Destroy(atBone);
    // Without this the next NextCopyAt(0) would return at once on the old copy.
    engine::Destroy(Copies()[0]);
    Frames(1);

    // No foe yet: the copy stays under the repeating skill.
    auto* aimed = rain->gameObject()->AddComponent<Tamble::SkillAimed>();
    aimed->repeatSkillName = "S_bolt";
    aimed->repeatForever = false;
    rain->BeginSkill();
    NextCopyAt(0);
    ASSERT_EQ(Copies().size(), 1u);
    EXPECT_EQ(Copies()[0]->transform()->parent(), rain->transform());
    Creature("Hero", {-3, 0, 4}, "TagFriend");
    rain->BeginSkill();
    NextCopyAt(1);
    ASSERT_EQ(Copies().size(), 2u);
    EXPECT_EQ(Copies()[1]->transform()->parent(), nullptr);
    EXPECT_EQ(Copies()[1]->transform()->position(), glm::vec3(-3, 0, 4));
}

TEST_F(SkillRepeatTest, ACasterWithoutTheNamedSkillKeepsTryingAndCastsNothing) {
    auto* repeat = rain->gameObject()->AddComponent<Tamble::UseRepeatSkill>();
    repeat->repeatSkillName = "S_missing";
    repeat->shootDelay = 0.1f;
    rain->BeginSkill();
    Frames(40);
    EXPECT_TRUE(Copies().empty());
    EXPECT_FALSE(repeat->repeatSkillInfo);
    // Learnt later, it is found at the next interval.
    caster->PsmNoAdd()->skillList.front().skillInfo->gameObject()->name = "S_missing";
    // Six frames are 0.15 s, longer than the interval of 0.1 s, so at least one new try falls into
    // them.
    Frames(6);
    EXPECT_TRUE(repeat->repeatSkillInfo);
    EXPECT_GE(repeat->repeats, 1);
}

}  // namespace
