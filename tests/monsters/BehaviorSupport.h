/*
 * Gives behaviour tree tests a fresh engine and access to the trees of the built content package.
 * SetUp clears the engine's shared state, opens the behaviour bundle and loads its global
 * variables; tests then read trees by name through Asset and step the engine with Frames. TearDown
 * clears the same singletons, so one test's globals and trees can't reach the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/Bundle.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/bt/TreeLoader.h"
#include "engine/bt/Variables.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace bttest {

// Headless engine with the behaviour bundle of this build's content package: its globals declared and
// its trees in the library.
class BehaviorContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::bt::BehaviorTree::RegisterComponent();
        engine::bt::GlobalVariables::Instance().Reset();
        engine::bt::BehaviorLibrary::Instance().Reset();
        const std::string path = std::string(TAMBLE_BINARY_DIR) + "/package/Android/behavior";
        // A build without the package skips the test instead of failing it; bundle_ is then still
        // null, so Asset must not be used.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "content package not built";
        std::string error;
        bundle_ = engine::BundleArchive::OpenFile(path, &error);
        ASSERT_TRUE(bundle_) << error;
        auto globals = Asset("GlobalVariables");
        ASSERT_TRUE(globals);
        ASSERT_TRUE(engine::bt::GlobalVariables::Instance().Load(globals->json(), error)) << error;
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::bt::GlobalVariables::Instance().Reset();
        engine::bt::BehaviorLibrary::Instance().Reset();
    }
    // A missing or wrongly typed asset records a failure and gives null, so callers that go on to
    // use it must check first.
    std::shared_ptr<engine::BehaviourTreeAsset> Asset(const std::string& name) {
        std::string error;
        auto a =
            std::dynamic_pointer_cast<engine::BehaviourTreeAsset>(engine::ReadAsset(*bundle_, name, &error));
        EXPECT_TRUE(a) << name << ": " << error;
        return a;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    std::unique_ptr<engine::BundleArchive> bundle_;
};

}  // namespace bttest
