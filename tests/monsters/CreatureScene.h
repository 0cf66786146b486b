// A fresh headless scene with physics, the creature layers and the monster components, for tests that
// build their creatures in code; `Seconds` runs frames of the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/GameLayers.h"
#include "monsters/MonsterSetup.h"
#include "tests/support/LogRule.h"

namespace creaturetest {

class CreatureScene : public ::testing::Test {
protected:
    // Built without the content package.
    testsupport::UnlistedBundles unlisted_{"fx"};
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::Physics::RegisterComponents();
        framework::RegisterCreatureComponents();
        framework::GameLayers::Register();
        Tamble::RegisterMonsterTypes();
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    static void Seconds(float s) {
        const float end = engine::Time::time() + s;
        while (engine::Time::time() < end - 1e-4f) engine::Engine::Instance().RunFrame();
    }
};

}  // namespace creaturetest
