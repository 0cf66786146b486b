/*
 * Drives a scripted creature through the engine and checks the timed effects applied to it: skill
 * pauses, shakes, renderer fades, strength recovery and freezing. Each test builds a creature,
 * starts an effect, then advances with Frames and compares the state with a count of 0.025 s
 * frames. The skill tests hang a skill object under the creature and run one frame before using
 * it. A listener on that object records pause and restore calls in a static list, which must be
 * emptied before a run whose entries are counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "support/ProbeTypes.h"
#include "framework/avatar/AnimationComponents.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/Fades.h"
#include "framework/avatar/SkillInfo.h"
#include "tests/framework/avatar/CreatureFixture.h"

using namespace framework;
using creature_test::CreatureTest;

namespace {

// A skill behaviour that hears the machine halt and release its skill.
class PauseListener : public engine::MonoBehaviour {
public:
    void OnSkillPause() { heard.push_back("pause@" + std::to_string(engine::Time::frameCount())); }
    void OnSkillRestore() { heard.push_back("restore@" + std::to_string(engine::Time::frameCount())); }
    static inline std::vector<std::string> heard;
};
TAMBLE_REGISTER_COMPONENT(PauseListener);
TAMBLE_REGISTER_OPERATION(PauseListener, OnSkillPause);
TAMBLE_REGISTER_OPERATION(PauseListener, OnSkillRestore);

class PauseShakeTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        // The list is static, so its entries outlive the objects that wrote them and would
        // otherwise count towards the next test.
        PauseListener::heard.clear();
    }
    static SkillInfo* AddSkill(AvatarBase* a, float pauseBegin, float pauseTotal) {
        auto* go = engine::GameObject::Create("S_test");
        go->transform()->SetParent(a->transform(), false);
        go->AddComponent<PauseListener>();
        auto* s = go->AddComponent<SkillInfo>();
        s->pauseBeginTime = pauseBegin;
        s->pauseTotalTime = pauseTotal;
        return s;
    }
};

TEST_F(PauseShakeTest, AChargePauseHoldsTheSkillAndItsModelForItsLength) {
    struct Case {
        float pauseTotal;
        int skillFrames;  // frames from the use until the state leaves Skill
    };
    // The fixture's skill clip lasts 0.5 s (20 frames); a 0.25 s pause adds 10.
    for (const Case& c : {Case{0.f, 21}, Case{0.25f, 31}}) {
        PauseListener::heard.clear();
        AvatarBase* a = MakeCreature();
        PlayerStateManager* psm = a->PsmNoAdd();
        SkillInfo* s = AddSkill(a, 0.1f, c.pauseTotal);
        Frames(1);
        ASSERT_TRUE(psm->TryUseSkill(s, true, true, ""));
        int left = -1;
        // Stops at the first frame outside Skill. If the state has not left within 60 frames, left
        // stays -1 and the length check below fails.
        for (int f = 1; f <= 60 && left < 0; ++f) {
            Frames(1);
            if (psm->CurStateType() != PlayerState::Skill) left = f;
            // The pause runs from 0.1 s to 0.35 s, about frames 4 to 14, so frame 8 (0.2 s) lies
            // well inside it. A pause holds the animation without raising the model's freeze flag;
            // the two are separate states.
            if (c.pauseTotal > 0.f && f == 8) {
                EXPECT_TRUE(psm->skillPaused());
                EXPECT_TRUE(a->CurModel()->animationHeld());
                EXPECT_FALSE(a->CurModel()->Freeze());
            }
        }
        EXPECT_NEAR(left, c.skillFrames, 1) << c.pauseTotal;
        EXPECT_FALSE(a->CurModel()->animationHeld());
        if (c.pauseTotal > 0.f) {
            ASSERT_EQ(PauseListener::heard.size(), 2u);
            EXPECT_EQ(PauseListener::heard[0].rfind("pause@", 0), 0u);
            EXPECT_EQ(PauseListener::heard[1].rfind("restore@", 0), 0u);
        } else {
            EXPECT_TRUE(PauseListener::heard.empty());  // no pause at all
        }
        engine::Destroy(a->gameObject());
        Frames(1);
    }
}

TEST_F(PauseShakeTest, ShakeTintsRedForItsSpanAndANewShakeReplacesTheRunningOne) {
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    Model* m = a->CurModel();
    // Taken before any shake. A second shake that used the displaced position as its rest point
    // would end 0.2 off this value.
    const glm::vec3 home = m->transform()->localPosition();
    psm->ShakeNew(0.1f, 0.2f, 0.7f, 0.25f);
    ASSERT_EQ(m->tintStack().size(), 1u);
    EXPECT_EQ(m->tintStack()[0], engine::Color(0.7f, 0, 0, 1));
    Frames(1);  // a quarter period in: the full amplitude
    EXPECT_NEAR(m->transform()->localPosition().x - home.x, 0.2f, 1e-4f);
    psm->ShakeNew(0.1f, 0.2f, 0.4f, 0.25f);  // before the first one ended
    ASSERT_EQ(m->tintStack().size(), 1u);
    EXPECT_EQ(m->tintStack()[0], engine::Color(0.4f, 0, 0, 1));
    // 13 frames are 0.325 s, past the second shake's 0.25 s span.
    Frames(13);
    EXPECT_TRUE(m->tintStack().empty());
    EXPECT_NEAR(m->transform()->localPosition().x, home.x, 1e-6f);
}

TEST_F(PauseShakeTest, FadeInBringsRenderersUpAndMayRemoveItself) {
    AvatarBase* a = MakeCreature();
    auto* r = a->CurModel()->GetComponentInChildren<engine::Renderer>();
    auto* fade = a->CurModel()->gameObject()->AddComponent<FadeIn>();
    fade->time = 0.25f;
    fade->destoryOnEnd = true;
    // The fade deletes itself, so its end is checked through this reference and not the raw
    // pointer.
    engine::Ref<FadeIn> ref(fade);
    EXPECT_NEAR(r->alpha(), 0.f, 1e-6f);
    // 0.125 s is half of the 0.25 s fade, so alpha should be near 0.5.
    Frames(5);
    EXPECT_GT(r->alpha(), 0.3f);
    EXPECT_LT(r->alpha(), 0.7f);
    Frames(8);
    EXPECT_NEAR(r->alpha(), 1.f, 1e-6f);
    EXPECT_FALSE(ref);
}

TEST_F(PauseShakeTest, StrengthRecoveryFillsTheMachinesStrengthUpToItsMaximum) {
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    psm->strength = 0.f;
    auto* rec = a->gameObject()->AddComponent<StrengthRecovery>();
    rec->recoverPerSecond = 10.f;
    rec->recoverMax = 5;
    Frames(9);  // started in the first frame, then 8 steps of 0.025 s
    // 8 steps x 0.025 s x 10 per second gives 2; the tolerance allows about one step of 0.25
    // either way.
    EXPECT_NEAR(psm->strength, 2.f, 0.3f);
    // 5 is reached after 20 steps, so the remaining ones must leave the value clamped.
    Frames(40);
    EXPECT_FLOAT_EQ(psm->strength, 5.f);
}

TEST_F(PauseShakeTest, APauseEndingLeavesAFrozenCreatureFrozen) {
    AvatarBase* a = MakeCreature();
    auto* attr = a->gameObject()->AddComponent<AvatarAttribute>();
    PlayerStateManager* psm = a->PsmNoAdd();
    SkillInfo* s = AddSkill(a, 0.f, 0.1f);
    Frames(1);
    ASSERT_TRUE(psm->TryUseSkill(s, true, true, ""));
    Frames(1);
    ASSERT_TRUE(psm->skillPaused());
    attr->SetFreezeCount(attr->FreezeCount() + 1);  // the frozen buff starts during the pause
    // 0.2 s outlasts the 0.1 s pause, so a speed of 0 afterwards can come from the freeze count
    // alone.
    Frames(8);
    EXPECT_FALSE(psm->skillPaused());
    EXPECT_TRUE(a->CurModel()->Freeze());
    EXPECT_EQ(a->CurModel()->animator()->speed(), 0.f);
    // No frame runs before the next check: dropping the count must restore the animator speed at
    // once.
    attr->SetFreezeCount(attr->FreezeCount() - 1);
    EXPECT_EQ(a->CurModel()->animator()->speed(), 1.f);
}

}  // namespace
