/*
 * Runs particle systems inside a real engine loop and checks how many particles exist after a
 * known number of frames. The fixture starts the engine and installs the render system for each
 * test, and Make builds systems that play without a call to Play. Tests then step time with Run,
 * so expected counts are rate times frames divided by 40. Playback, seeds, time scale, caps and
 * reactivation are read from the systems' own state, and no pixels are looked at.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

namespace {

class ParticleTest : public ::testing::Test {
protected:
    // Reset comes first so that each test starts from a fresh engine, and the render system is
    // installed only once Init has succeeded.
    void SetUp() override {
        Engine::Instance().Reset();
        EngineOptions o;
        o.logToFile = false;
        ASSERT_TRUE(Engine::Instance().Init(o));
        RenderSystem::Instance().Install();
    }
    // Undoes SetUp in reverse: the render system is uninstalled while the engine is still up.
    void TearDown() override {
        RenderSystem::Instance().Uninstall();
        Engine::Instance().Reset();
    }
    // Equal lifetime limits make expiry predictable, while the speed range of 1 to 3 leaves
    // something for the seed to vary.
    ParticleSystem* Make(const char* name, float rate, float lifetime) {
        auto* ps = GameObject::Create(name)->AddComponent<ParticleSystem>();
        ps->rateOverTime = rate;
        ps->startLifetimeMin = ps->startLifetimeMax = lifetime;
        ps->startSpeedMin = 1.0f;
        ps->startSpeedMax = 3.0f;
        return ps;
    }
};

}  // namespace

// Stepped by the engine clock (1/40 s a frame headless): 20 per second for one second is 20
// particles, and two systems with the same seed look exactly alike.
TEST_F(ParticleTest, EmissionFollowsTheClockAndRepeatsWithTheSameSeed) {
    auto* a = Make("A", 20.0f, 10.0f);
    auto* b = Make("B", 20.0f, 10.0f);
    auto* c = Make("C", 20.0f, 10.0f);
    // Make returns a system that is already playing, so it has to be stopped and started again for
    // the new seed to count.
    c->Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
    c->randomSeed = 99;  // a seed takes effect when the system starts
    c->Play();
    EXPECT_TRUE(a->isPlaying());
    Engine::Instance().Run(40);
    EXPECT_EQ(a->particleCount(), 20);
    // An assertion, since the loop below indexes 20 particles.
    ASSERT_EQ(b->particleCount(), 20);
    bool differs = false;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(a->particles()[i].position, b->particles()[i].position);
        EXPECT_EQ(a->particles()[i].velocity, b->particles()[i].velocity);
        // One differing velocity is enough, as single values could match by chance.
        differs |= a->particles()[i].velocity != c->particles()[i].velocity;
    }
    EXPECT_TRUE(differs);
}

// 40 frames are 1 s of real time but 0.5 s at half scale, so 20 per second gives 20 and 10
// particles.
TEST_F(ParticleTest, TimeScaleSlowsParticlesUnlessTheyUseRealTime) {
    auto* scaled = Make("Scaled", 20.0f, 10.0f);
    auto* real = Make("Real", 20.0f, 10.0f);
    real->useUnscaledTime = true;
    Time::SetTimeScale(0.5f);
    Engine::Instance().Run(40);
    Time::SetTimeScale(1.0f);
    EXPECT_EQ(scaled->particleCount(), 10);
    EXPECT_EQ(real->particleCount(), 20);
}

// Stop lets emitted particles finish their lives; stop-and-clear removes them at once.
TEST_F(ParticleTest, StopKeepsLiveParticlesUntilTheyExpireAndClearRemovesThem) {
    auto* soft = Make("Soft", 40.0f, 0.5f);
    auto* hard = Make("Hard", 40.0f, 0.5f);
    // 10 frames are 0.25 s, half the lifetime, so nothing has expired yet. The single frame run
    // after the stop brings the oldest to 0.275 s at most, still below 0.5 s.
    Engine::Instance().Run(10);
    int alive = soft->particleCount();
    ASSERT_GT(alive, 0);
    soft->Stop(ParticleSystemStopBehavior::StopEmitting);
    hard->Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(soft->isEmitting());
    EXPECT_TRUE(soft->IsAlive());
    EXPECT_EQ(hard->particleCount(), 0);
    EXPECT_FALSE(hard->IsAlive());
    Engine::Instance().Run(1);
    EXPECT_EQ(soft->particleCount(), alive);  // none added, none expired yet
    Engine::Instance().Run(20);               // 0.5 s later all have run out
    EXPECT_EQ(soft->particleCount(), 0);
    EXPECT_FALSE(soft->IsAlive());
    // A system that was stopped and has run empty can be started again.
    soft->Play();
    Engine::Instance().Run(4);
    EXPECT_GT(soft->particleCount(), 0);
}

// With a rate of 0, all 12 particles come from the burst. 30 frames are 0.75 s, past the 0.5 s
// duration, and would give the other system 300 particles without its cap of 25.
TEST_F(ParticleTest, BurstsOneShotSystemsAndTheCap) {
    auto* burst = Make("Burst", 0.0f, 10.0f);
    burst->loop = false;
    burst->duration = 0.5f;
    burst->burstCount = 12;
    auto* capped = Make("Capped", 400.0f, 10.0f);
    capped->maxParticles = 25;
    Engine::Instance().Run(30);
    EXPECT_EQ(burst->particleCount(), 12);
    EXPECT_FALSE(burst->isPlaying());  // a one-shot ends after its duration
    EXPECT_TRUE(burst->IsAlive());     // but its particles live on
    EXPECT_EQ(capped->particleCount(), 25);
    capped->Clear();
    // Emit adds its particles at once, with no frame run in between, and Clear has made room under
    // the cap.
    capped->Emit(5);
    EXPECT_EQ(capped->particleCount(), 5);
}

TEST_F(ParticleTest, PausedSystemsFreezeAndColourReachesLiveParticles) {
    auto* ps = Make("P", 20.0f, 10.0f);
    ps->gravityModifier = 1.0f;
    Engine::Instance().Run(10);
    ps->Pause();
    // Has to be a copy, because the system's own particles move on later and are compared with
    // this snapshot.
    auto frozen = ps->particles();
    Engine::Instance().Run(10);
    ASSERT_EQ(ps->particles().size(), frozen.size());
    EXPECT_EQ(ps->particles()[0].position, frozen[0].position);
    ps->Play();
    Engine::Instance().Run(1);
    EXPECT_NE(ps->particles()[0].position, frozen[0].position);
    // Applies to particles already in flight, with no frame needed before the colour shows.
    ps->SetColor({1, 0, 0, 1});
    for (const auto& p : ps->particles()) EXPECT_EQ(p.color, Color(1, 0, 0, 1));
}

// Pooled effects are hidden and shown again: each showing starts the effect over.
TEST_F(ParticleTest, ReactivationReplaysPlayOnAwakeSystems) {
    auto* awake = Make("Hit", 20.0f, 10.0f);
    auto* manual = Make("Trail", 20.0f, 10.0f);
    manual->playOnAwake = false;
    // Clearing playOnAwake comes too late for a system that already plays, so it is also stopped
    // by hand.
    manual->Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
    Engine::Instance().Run(40);
    ASSERT_EQ(awake->particleCount(), 20);
    for (ParticleSystem* ps : {awake, manual}) {
        // Switching off and on must empty the first system and set its time to 0, while the second
        // stays stopped.
        ps->gameObject()->SetActive(false);
        ps->gameObject()->SetActive(true);
    }
    EXPECT_TRUE(awake->isPlaying());
    EXPECT_EQ(awake->particleCount(), 0);
    EXPECT_FLOAT_EQ(awake->time(), 0.0f);
    EXPECT_FALSE(manual->isPlaying());
    // 20 frames are 0.5 s, so a fresh start gives 10 particles. Had the old ones survived, there
    // would be 30.
    Engine::Instance().Run(20);
    EXPECT_EQ(awake->particleCount(), 10);
    EXPECT_EQ(manual->particleCount(), 0);
}
