// The sample test creature as the game ships it: its bundles are read from the built package and the
// creature is instantiated from its template, then driven frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationAssets.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Bundle.h"
#include "engine/audio/AudioClip.h"
#include "engine/nav/NavMeshAgent.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/Ballistic.h"
#include "framework/avatar/EffectTimers.h"
#include "framework/avatar/EventFX.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/Shadow.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"
#include "tests/framework/avatar/CreatureFixture.h"

using namespace framework;
using creature_test::CoolDownProbe;
using creature_test::CreatureTest;

namespace {

// The directory comes from the build as a macro, so the package must have been built before these
// tests run. The trailing slash lets bundle names be appended as they are.
const std::string kPackage = std::string(TAMBLE_BINARY_DIR) + "/package/Android/";

// Returns null both when the asset cannot be read and when it is of another kind, because the cast
// of a null pointer is null too. The error text is dropped, so callers report the name instead.
std::shared_ptr<engine::Template> TemplateOf(const engine::BundleArchive& bundle, const std::string& name) {
    std::string error;
    auto asset = std::dynamic_pointer_cast<engine::TemplateAsset>(engine::ReadAsset(bundle, name, &error));
    if (!asset) return nullptr;
    return std::make_shared<engine::Template>(asset->json());
}

// Does by hand the loading that a creature needs before it can be instantiated: effects,
// controller, sound, shadow and finally the creature's own template. A failed assertion in SetUp
// makes the test body be skipped, so the tests can rely on all of these.
class PackagedCreatureTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        AvatarResourceBase::ClearAll();
        std::string error;
        creatures = engine::BundleArchive::OpenFile(kPackage + "creature/test", &error);
        ASSERT_TRUE(creatures) << error;
        fx = engine::BundleArchive::OpenFile(kPackage + "fx", &error);
        ASSERT_TRUE(fx) << error;
        // The manifest must name "fx" and nothing else, which matches the bundle opened by hand
        // just above.
        ASSERT_EQ(creatures->manifest().dependencies, std::vector<std::string>{"fx"});
        // The controller goes into the animation library under its asset name, as the game's loader does.
        auto ctrl = engine::ReadAsset(*creatures, "TestCreature_ctrl", &error);
        ASSERT_TRUE(ctrl) << error;
        ASSERT_TRUE(engine::AnimationAssets::Controller(ctrl, &error)) << error;
        // The templates are stored under their asset names in a static dictionary, where the tests
        // below look them up too.
        for (const char* name : {"FX_Slash", "FX_Hit", "FX_Land"}) {
            auto t = TemplateOf(*fx, name);
            ASSERT_TRUE(t) << name;
            AvatarResourceBase::fxTemplateDic[name] = t;
        }
        // Sounds load from the "sound" bundle, where the shared hit sound is packaged.
        auto sounds = engine::BundleArchive::OpenFile(kPackage + "sound", &error);
        ASSERT_TRUE(sounds) << error;
        auto sound =
            std::dynamic_pointer_cast<engine::SoundAsset>(engine::ReadAsset(*sounds, "hit_blip", &error));
        ASSERT_TRUE(sound) << error;
        // The asset holds its WAV data as a string, so the bytes are copied into the vector that
        // FromWav takes.
        const std::string& wav = sound->wavBytes();
        auto clip = engine::AudioClip::FromWav(std::vector<uint8_t>(wav.begin(), wav.end()), "hit_blip");
        ASSERT_TRUE(clip);
        EXPECT_GT(clip->length(), 0.1f);
        AvatarResourceBase::AddClip("hit_blip", clip);
        shadowTemplate = TemplateOf(*creatures, "BlobShadow");
        ASSERT_TRUE(shadowTemplate);
        Shadow::SetTemplate(shadowTemplate);
        creatureTemplate = TemplateOf(*creatures, "TestCreature");
        ASSERT_TRUE(creatureTemplate);
    }
    // Runs in the reverse order of SetUp: the engine reset comes first, and the shared shadow
    // template and the resource store are emptied after it.
    void TearDown() override {
        CreatureTest::TearDown();
        Shadow::SetTemplate(nullptr);
        AvatarResourceBase::ClearAll();
    }
    AvatarBase* Spawn(glm::vec3 at = {0, 0, 0}) {
        engine::GameObject* go = engine::Instantiate(*creatureTemplate, nullptr);
        EXPECT_NE(go, nullptr);
        go->transform()->SetPosition(at);
        return go ? go->GetComponent<AvatarBase>() : nullptr;
    }
    // Looks the skill up by object name below the creature and gives null if the object or its
    // SkillInfo is absent.
    SkillInfo* Skill(AvatarBase* a) {
        engine::GameObject* s = Util::Find(a->gameObject(), "S_test", true, false);
        return s ? s->GetComponent<SkillInfo>() : nullptr;
    }

    std::unique_ptr<engine::BundleArchive> creatures, fx;
    std::shared_ptr<engine::Template> creatureTemplate, shadowTemplate;
    // Pairs of the state left and the state entered. It is a member because the handler that fills
    // it captures the fixture.
    std::vector<std::pair<PlayerState, PlayerState>> seen;
};

// Checks what a creature has straight after instantiation, before any frame has run, and then
// times the cross-fade into idle.
TEST_F(PackagedCreatureTest, EnablingJoinsTheListAndEntersIdleWithTheShortCrossFade) {
    AvatarBase* a = Spawn();
    ASSERT_NE(a, nullptr);
    PlayerStateManager* psm = a->PsmNoAdd();
    ASSERT_NE(psm, nullptr);
    EXPECT_EQ(AvatarBase::avatarList.size(), 1u);
    EXPECT_EQ(AvatarBase::avatarList[0].get(), a);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    EXPECT_EQ(a->CurModel()->curAniName(), "idle");
    EXPECT_TRUE(a->rig()->freezeRotation());
    EXPECT_FALSE(a->rig()->isKinematic);
    ASSERT_NE(a->navMeshAgent(), nullptr);
    EXPECT_FALSE(a->navMeshAgent()->updatePosition);
    ASSERT_NE(a->Bip01(), nullptr);
    EXPECT_EQ(a->DynamicBones().size(), 1u);  // the tail swings

    // From another state the fade into idle takes 0.08 s and idle starts at its beginning.
    a->CurModel()->Play("walk");
    // Four frames let walk settle as the current state, so that the reset has something to fade
    // from.
    Frames(4);
    psm->ResetStateToIdle();
    engine::Animator* animator = a->CurModel()->animator();
    EXPECT_TRUE(animator->IsInTransition());
    // During a fade this is the state being left, not the one being entered.
    EXPECT_EQ(animator->machine().GetFadingStateInfo().name, "walk");
    Frames(3);  // 0.075 s
    EXPECT_TRUE(animator->IsInTransition());
    Frames(1);  // 0.1 s
    EXPECT_FALSE(animator->IsInTransition());
    // Idle's clock started with the fade and not after it, so four frames of 0.025 s put it at 0.1
    // of its one-second clip.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.1f, 1e-4f);
}

// Steps through one use of the skill and checks each clip event just after it is due. Times are
// running totals of frames at 0.025 s, so changing one Frames call moves all the checks after it.
TEST_F(PackagedCreatureTest, SkillRunsItsClipTimelineAndCoolDown) {
    AvatarBase* a = Spawn();
    PlayerStateManager* psm = a->PsmNoAdd();
    SkillInfo* s = Skill(a);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->DamageLev(), 2);
    EXPECT_FLOAT_EQ(s->CD()->CdTotal, 1.f);
    HitBoxGroup* group = s->GroupOf("HitBox");
    ASSERT_NE(group, nullptr);
    // The handler reads both states from the manager when it is told of the change, which works
    // because the manager has already switched by then.
    psm->onChangeState.Add(this, "seen", [this](PlayerStateManager* m, PlayerState) {
        seen.emplace_back(m->LastStateType(), m->CurStateType());
    });
    const int soundsBefore = AvatarResourceBase::soundsPlayed;
    ASSERT_TRUE(psm->TryUseSkill(s, false, true, ""));
    EXPECT_EQ(psm->CurStateType(), PlayerState::Skill);
    EXPECT_EQ(psm->skillCur(), s);
    EXPECT_EQ(a->CurModel()->curAniName(), "S_test");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_pair(PlayerState::Idle, PlayerState::Skill));

    Frames(1);
    EXPECT_FALSE(a->CurModel()->tintStack().empty());  // the skill's colour event
    Frames(4);                                         // 0.125 s: past HurtBegin (0.1)
    EXPECT_TRUE(group->active());
    ASSERT_EQ(s->eventFX->liveEffects().size(), 1u);
    // One more than the count taken before the use, which shows that the timeline up to here plays
    // exactly one sound.
    EXPECT_EQ(AvatarResourceBase::soundsPlayed, soundsBefore + 1);
    // A second use within the cool-down is refused and the running skill stays.
    EXPECT_FALSE(psm->TryUseSkill(s, false, true, ""));
    // At 0.125 s the one-second cool-down is still running. The refusal must come before anything
    // is changed, otherwise the current skill would be cut short.
    EXPECT_EQ(psm->skillCur(), s);
    EXPECT_TRUE(s->running());
    Frames(4);  // 0.225 s: the Shadow event (0.15) and bullet time (0.2)
    EXPECT_TRUE(psm->bulletTime());
    Frames(8);  // 0.425 s: HurtEnd (0.35) and bullet time end (0.4)
    EXPECT_FALSE(group->active());
    EXPECT_FALSE(psm->bulletTime());
    EXPECT_EQ(a->afterImages().size(), 3u);
    // 29 frames in all make 0.725 s. The state after the clip is SkillReset, and idle follows only
    // after that.
    Frames(12);  // the 0.6 s clip is over
    EXPECT_EQ(psm->CurStateType(), PlayerState::SkillReset);
    EXPECT_EQ(a->CurModel()->lastAniName(), "S_test");
    // Effects started by the skill must not outlive it, so the list is empty once its clip has
    // ended.
    EXPECT_TRUE(s->eventFX->liveEffects().empty());
    Frames(8);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
}

// Guards the cool-down's way of summing single-precision steps. Counting steps or multiplying
// instead of adding could end it on step 50 and change the timing.
TEST_F(PackagedCreatureTest, OneSecondCoolDownClearsOnStepFiftyOneAtFiftyStepsASecond) {
    engine::Time::SetFixedDeltaTime(0.02f);
    AvatarBase* a = Spawn();
    SkillInfo* s = Skill(a);
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<CoolDownProbe>();
    Frames(1);
    ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(s, false, true, ""));
    // The probe gets its reference only after the skill is used. Given earlier, it would find the
    // cool-down not running and note that step as the end at once.
    probe->cd = s->CD();
    // The probe was already counting during the first frame, so its number at the start of the
    // cool-down is subtracted later.
    const int began = probe->steps;
    Frames(70);
    // Fifty additions of 0.02f fall just short of 1 in single precision; the 51st reaches it.
    EXPECT_EQ(probe->clearedAfter - began, 51);
    EXPECT_GT(s->CD()->elapsed(), 1.f);
}

// Plays two performances on the same creature one after the other, so the second also shows that
// the first left it in a usable idle state.
TEST_F(PackagedCreatureTest, PerformancesPlayTheirAnimationsAndEndInIdle) {
    AvatarBase* a = Spawn();
    PlayerStateManager* psm = a->PsmNoAdd();
    struct Case {
        const char* name;
        const char* state;
        int frames;  // the clip's length in frames
    };
    for (const Case& c : {Case{"jianqi", "jianqi_S", 20}, Case{"kaixiangzi", "kaixiangzi_S", 24}}) {
        psm->PerformAni(c.name);
        EXPECT_EQ(psm->CurStateType(), PlayerState::Perform) << c.name;
        EXPECT_EQ(a->CurModel()->curAniName(), c.state);
        // Brackets the end of the clip: two frames before it the performance must still run, and
        // two frames after it idle must be back. For the 20-frame clip these are frames 18 and 22.
        Frames(c.frames - 2);
        EXPECT_EQ(psm->CurStateType(), PlayerState::Perform) << c.name;
        Frames(4);
        EXPECT_EQ(psm->CurStateType(), PlayerState::Idle) << c.name;
    }
}

TEST_F(PackagedCreatureTest, MoveToReachesThePointAndCallsItsHandler) {
    AvatarBase* a = Spawn();
    PlayerStateManager* psm = a->PsmNoAdd();
    Frames(5);  // settle on the floor
    std::vector<int> reached;
    // The trailing 7 travels as std::any and comes back to the handler, whose any_cast throws if
    // the type is not int. Comparing the whole list also shows that the handler ran exactly once.
    psm->MoveTo(
        {3, 0, -2}, 1.5f, nullptr, [&](const std::any& d) { reached.push_back(std::any_cast<int>(d)); },
        nullptr, 7);
    EXPECT_FLOAT_EQ(psm->SpeedUp(), 1.5f);
    // 60 frames are 1.5 s for a straight distance of about 3.6 units.
    Frames(60);
    EXPECT_EQ(reached, std::vector<int>{7});
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    EXPECT_NEAR(a->transform()->position().x, 3.f, 0.05f);
    EXPECT_NEAR(a->transform()->position().z, -2.f, 0.05f);
    EXPECT_LT(a->lookAt(), 1.5f);
}

// Gravity is left at its default and the throw starts one unit above its target, so the arc itself
// has to come down at the exact point and time.
TEST_F(PackagedCreatureTest, BallisticShotLandsOnItsTargetAtFrameTimesForty) {
    for (float t : {0.5f, 1.25f}) {
        auto* go = engine::GameObject::Create("Thrown");
        Ballistic::ShootFXInfo info;
        info.fxTemplate_fly = AvatarResourceBase::fxTemplateDic["FX_Hit"];
        info.fxTemplate_land = AvatarResourceBase::fxTemplateDic["FX_Land"];
        info.fxRadius = 0.49f;
        int landedFrame = -1;
        const int start = engine::Time::frameCount();
        info.onland = [&] { landedFrame = engine::Time::frameCount() - start; };
        const glm::vec3 target(-3, 0, 4);
        Ballistic::Shoot(go, {0, 1, 0}, target, t, info);
        // The thrown object gets its shadow during Shoot, before a frame has run.
        ASSERT_NE(go->GetComponent<Shadow>(), nullptr);
        // 0.5 s and 1.25 s are 20 and 50 frames, both exact in binary, so the cast loses nothing.
        // The two extra frames show that the object stays where it landed.
        Frames(static_cast<int>(t * 40) + 2);
        EXPECT_EQ(landedFrame, static_cast<int>(t * 40)) << t;
        EXPECT_NEAR(go->transform()->position().x, target.x, 1e-5f);
        EXPECT_NEAR(go->transform()->position().y, target.y, 1e-5f);
        EXPECT_NEAR(go->transform()->position().z, target.z, 1e-5f);
        engine::Destroy(go);
        Frames(1);
    }
}

TEST_F(PackagedCreatureTest, TintStackAndCountersFollowTheirEdgeCases) {
    AvatarBase* a = Spawn();
    Model* m = a->CurModel();
    const engine::Color A(0.5f, 0, 0, 1), B(0, 0, 0.5f, 1);
    m->PushColor(A);
    m->PushColor(B);
    // The colour below the top is removed by value. B has to survive and must then be the tint on
    // each renderer.
    m->RemoveColor(A);
    ASSERT_EQ(m->tintStack().size(), 1u);
    EXPECT_EQ(m->tintStack()[0], B);
    // The odd fallback colour is what GetColor returns for an unset property, so a renderer that
    // never received the tint fails the check.
    for (engine::Renderer* r : m->GetComponentsInChildren<engine::Renderer>())
        EXPECT_EQ(r->propertyBlock().GetColor("_AddColor", engine::Color(9, 9, 9, 9)), B)
            << r->gameObject()->name;
    a->SetGodFrontNumber(1);
    a->SetGodFrontNumber(1);
    // Two starts and one end leave one protection in force.
    a->SetGodFrontNumber(-1);
    EXPECT_TRUE(a->godFront());
    // An end without a start must not push the counter below zero. If it stood at -1, the start
    // that follows would only bring it to 0 and godBack would stay false.
    a->SetGodBackNumber(-1);
    EXPECT_FALSE(a->godBack());
    a->SetGodBackNumber(1);
    EXPECT_TRUE(a->godBack());
    auto* attr = a->GetComponent<AvatarAttribute>();
    ASSERT_NE(attr, nullptr);
    // This setter takes the new total, unlike the protection setters, which take a change; hence
    // the read before each write.
    attr->SetFreezeCount(attr->FreezeCount() + 1);
    EXPECT_TRUE(m->Freeze());
    attr->SetFreezeCount(attr->FreezeCount() - 1);
    attr->SetFreezeCount(attr->FreezeCount() - 1);  // a second end without a start
    EXPECT_FALSE(m->Freeze());
    // Had the surplus end been stored as -1, this start would reach only 0 and the model would not
    // freeze.
    attr->SetFreezeCount(attr->FreezeCount() + 1);
    EXPECT_TRUE(m->Freeze());
}

TEST_F(PackagedCreatureTest, PausedEffectTimerIsDelayedByThePausedTime) {
    auto* plain = engine::Instantiate(*AvatarResourceBase::fxTemplateDic["FX_Hit"], nullptr);
    auto* held = engine::Instantiate(*AvatarResourceBase::fxTemplateDic["FX_Hit"], nullptr);
    // The references turn false once their object is destroyed, so they can be tested at a point
    // where the raw pointers may no longer be used.
    engine::Ref<engine::GameObject> a(plain), b(held);
    auto* timer = held->GetComponent<DestroyTimer>();
    ASSERT_NE(timer, nullptr);
    EXPECT_FLOAT_EQ(timer->time, 0.3f);
    // Uses up 0.1 s of the 0.3 s, leaving 0.2 s to run after the pause.
    Frames(4);
    timer->Pause();
    Frames(40);  // 1 s
    timer->Restore();
    // The effect that was not paused ran out long ago, which shows that the pause is what kept the
    // other one.
    EXPECT_FALSE(a);
    Frames(7);  // 0.1 + 1 + 0.175 s
    EXPECT_TRUE(b);
    // Unpaused time is now 0.1 + 0.225 = 0.325 s, just past the limit; before these two frames it
    // was 0.275 s.
    Frames(2);
    EXPECT_FALSE(b);
}

}  // namespace
