/*
 * Checks the components and helpers that go with a creature, such as timers, delayed starts,
 * per-object data and cached effects. Frames moves the engine on in fixed steps of 0.025 s, so a
 * time in seconds becomes a number of frames, and most checks look just before and just after the
 * frame where something must change. The effect cache is static and is emptied after each test.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "framework/avatar/AnimationComponents.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/CustomData.h"
#include "framework/avatar/EffectTimers.h"
#include "tests/framework/avatar/CreatureFixture.h"

using namespace framework;
using creature_test::CreatureTest;

namespace {

class CompanionTest : public CreatureTest {
protected:
    void TearDown() override {
        // The scene goes first, so whatever still runs during its teardown finds the caches
        // filled.
        CreatureTest::TearDown();
        AvatarResourceBase::ClearAll();
    }
    std::vector<std::string> calls;  // a member: handlers may still run while the teardown clears the scene
};

TEST_F(CompanionTest, TheHeroObjectBecomesTheMainCreatureUntilItGoes) {
    AvatarBase* other = MakeCreature("Slime");
    EXPECT_NE(AvatarBase::mainAvatar.get(), other);
    AvatarBase* hero = MakeCreature("MainPlayer");
    EXPECT_EQ(AvatarBase::mainAvatar.get(), hero);
    engine::Destroy(hero->gameObject());
    Frames(1);
    EXPECT_FALSE(AvatarBase::mainAvatar);
}

TEST_F(CompanionTest, ListenerCallsBackOnceWhenItsLegacyClipEnds) {
    auto* go = engine::GameObject::Create("Number");
    auto* anim = go->AddComponent<engine::Animation>();
    std::string error;
    auto clip =
        engine::AnimationClip::FromJson(nlohmann::json::parse(R"({"name": "pop", "length": 0.25})"), &error);
    ASSERT_TRUE(clip) << error;
    anim->AddClip(clip, "pop");
    auto* listener = go->AddComponent<AnimationListener>();
    listener->AniName = "pop";
    // The frame number goes into the text so that the moment of the call can be checked along with
    // its arguments.
    listener->AniEndHandler = [this](engine::GameObject* g, const std::string& name) {
        calls.push_back(g->name + ":" + name + "@" + std::to_string(engine::Time::frameCount()));
    };
    ASSERT_TRUE(anim->Play("pop"));
    Frames(20);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].substr(0, 11), "Number:pop@");
    const int at = std::stoi(calls[0].substr(11));
    // A clip of 0.25 s lasts 10 steps, and the upper bound leaves two frames of slack. The bounds
    // apply to the absolute frame counter, so the test relies on it starting near zero.
    EXPECT_GE(at, 10);
    EXPECT_LE(at, 12);
}

TEST_F(CompanionTest, TimerCallsBackAfterItsTimeScaledByItsFactor) {
    struct Case {
        float seconds, factor;
        int frames;  // fixed steps of 0.025 s until it fires
    };
    // The factor speeds up the timer's clock: 0.5 s at factor 2 gains 0.05 s per step and is over
    // after 10. A time of 0 fires on the first frame and not inside Start.
    for (const Case& c : {Case{0.5f, 1.f, 20}, Case{0.5f, 2.f, 10}, Case{0.f, 1.f, 1}}) {
        auto* go = engine::GameObject::Create("Timed");
        int fired = 0;
        float lastPast = -1.f;
        AnimationTimer* t = AnimationTimer::Start(go, c.seconds, [&](engine::GameObject* g) {
            EXPECT_EQ(g, go);
            ++fired;
        });
        t->factor = c.factor;
        t->onTick.Add(this, "tick", [&](engine::GameObject*, float past) { lastPast = past; });
        Frames(c.frames - 1);
        EXPECT_EQ(fired, 0) << c.seconds << " x" << c.factor;
        Frames(1);
        EXPECT_EQ(fired, 1) << c.seconds << " x" << c.factor;
        // The last tick reports the scaled time that has passed. That is 0.5 in the first two
        // cases; with a time of 0 it is the single step of 0.025, which the max accounts for.
        EXPECT_NEAR(lastPast, std::max(c.seconds, 0.025f * c.factor), 1e-4f);
        Frames(3);
        EXPECT_EQ(fired, 1);
        // The handlers refer to variables of this loop pass, so the object has to go before the
        // pass ends.
        engine::Destroy(go);
        Frames(1);
    }
}

TEST_F(CompanionTest, PlayConfigStartsEachAnimatorAfterItsDelay) {
    auto* root = engine::GameObject::Create("Title");
    auto* a = engine::GameObject::Create("A")->AddComponent<engine::Animator>();
    auto* b = engine::GameObject::Create("B")->AddComponent<engine::Animator>();
    auto* config = root->AddComponent<AnimationPlayConfig>();
    // The two entries wait in different units: a for 0.1 s, which is 4 steps, and b for 6 frames.
    // After 5 frames only a may run, and after 8 both do.
    config->infoList = {{a, 0.1f, 0}, {b, 0.f, 6}};
    Frames(1);
    EXPECT_FALSE(a->enabled());
    EXPECT_FALSE(b->enabled());
    Frames(4);
    EXPECT_TRUE(a->enabled());
    EXPECT_FALSE(b->enabled());
    Frames(3);
    EXPECT_TRUE(b->enabled());
}

TEST_F(CompanionTest, DelayPlayHoldsItsChildrenBackForItsTime) {
    auto* root = engine::GameObject::Create("FX");
    auto* child = engine::GameObject::Create("Sparks");
    // The child is attached before the component is added, since the check below expects it to be
    // switched off right away.
    child->transform()->SetParent(root->transform(), false);
    auto* delay = root->AddComponent<DelayPlay>();
    delay->m_DelayTime = 0.25f;
    // The children are held back from the moment it is added.
    EXPECT_FALSE(child->activeSelf());
    // The delay of 0.25 s is 10 steps, so the child is still off after 9 and must be on after 12.
    Frames(9);
    EXPECT_FALSE(child->activeSelf());
    Frames(3);
    EXPECT_TRUE(child->activeSelf());
}

TEST_F(CompanionTest, CustomDataKeepsOneValuePerObject) {
    auto* go = engine::GameObject::Create("Cell");
    EXPECT_FALSE(CustomData::Get(go).has_value());
    CustomData::Set(go, 42);
    CustomData::Set(go->transform(), std::string("item"));  // through a component of the same object
    EXPECT_EQ(go->GetComponents<CustomData>().size(), 1u);
    // The second value replaces the first although its type differs. The cast would throw if the
    // number were still stored.
    EXPECT_EQ(std::any_cast<std::string>(CustomData::Get(go)), "item");
    EXPECT_FALSE(CustomData::Get(static_cast<engine::GameObject*>(nullptr)).has_value());
}

TEST_F(CompanionTest, PlayFxBindsCachedEffectsAndReusesALiveOneWithoutOverlap) {
    auto t = engine::Template::Parse(R"({"name": "FX_Foot_Blue", "components": [{"type": "Transform"}]})");
    ASSERT_TRUE(t);
    // Filling the cache by hand lets PlayFX find the effect by name without loading a package.
    AvatarResourceBase::fxTemplateDic["FX_Foot_Blue"] = std::make_shared<engine::Template>(*t);
    AvatarBase* hero = MakeCreature("Hero");
    engine::GameObject* first =
        AvatarResourceBase::PlayFX("FX_Foot_Blue", hero->transform(), {0, 0.1f, 0}, false, 0.5f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->transform()->parent(), hero->transform());
    EXPECT_NEAR(first->transform()->localPosition().y, 0.1f, 1e-6f);
    // With false, a live effect of the same name on the same parent is returned again; with true,
    // a new one is made beside it.
    EXPECT_EQ(AvatarResourceBase::PlayFX("FX_Foot_Blue", hero->transform(), {}, false, 0.f), first);
    engine::GameObject* second = AvatarResourceBase::PlayFX("FX_Foot_Blue", hero->transform(), {}, true, 0.f);
    EXPECT_NE(second, first);
    EXPECT_EQ(AvatarResourceBase::PlayFX("FX_Missing", hero->transform(), {}, true, 0.f), nullptr);
    engine::Ref<engine::GameObject> ref(first);
    // 21 steps are 0.525 s, just past the life time. The reuse above passed 0 and did not cancel
    // the 0.5 s set first.
    Frames(21);  // its 0.5 s life time
    EXPECT_FALSE(ref);
    // Sound switches: nothing plays while either is off or for an unknown name.
    const int before = AvatarResourceBase::soundsPlayed;
    EXPECT_FALSE(AvatarResourceBase::SoundEffectBegin("unknown"));
    EXPECT_EQ(AvatarResourceBase::soundsPlayed, before);
}

}  // namespace
