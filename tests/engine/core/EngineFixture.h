#pragma once

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

// Every test starts from an empty world and a rewound virtual clock.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::Time::SetFixedDeltaTime(0.02f);
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
};
