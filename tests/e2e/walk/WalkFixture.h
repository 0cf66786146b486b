#pragma once

// The game library booted headless from the built package with a temporary data folder, up to the
// title; helpers to start the first run and to count frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/Game.h"
#include "hero/Hero.h"
#include "hero/HeroData.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/Util.h"
#include "tests/support/GameBoot.h"
#include "ui/StartWindow.h"
#include "ui/UIStory.h"

namespace walk {

namespace fs = std::filesystem;
using namespace Tamble;

class WalkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        package = gameboot::BuiltPackage();
        if (!gameboot::PackageBuilt(package)) GTEST_SKIP() << "package not built";
        data = fs::temp_directory_path() / ("tamble_walk_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        gameboot::FreshDataFolder(data);
    }
    void TearDown() override {
        if (booted)
            gameboot::TearDown();
        else
            engine::Input::Reset();
        fs::remove_all(data);
    }
    // The engine started on the package (or `packageDir`) with the game's modules and its boot scene;
    // no frame has run yet.
    void Boot(bool dev = false, const fs::path& packageDir = {}) {
        booted = true;
        ASSERT_TRUE(gameboot::Boot(gameboot::HeadlessOptions(data, packageDir.empty() ? package : packageDir, dev)));
    }
    void BootToTitle(bool dev = false) {
        ASSERT_NO_FATAL_FAILURE(Boot(dev));
        ASSERT_GT(RunUntil(gameboot::AtTitle, 400), 0);
    }
    // A new player's first run, as the player starts it: a tap on the title's start button, the story
    // played through, the first room loaded.
    void StartFirstRun() {
        engine::GameObject* start =
            framework::Util::Find(StartWindow::Instance()->gameObject(), "StartBtn", false, false);
        // The loading screen fades out over the title and takes the taps that land on it: the player taps
        // again until the story starts.
        for (int i = 0; i < 40 && !UIStory::Instance()->IsVisible(); ++i) ASSERT_NO_FATAL_FAILURE(Tap(start));
        ASSERT_TRUE(UIStory::Instance()->IsVisible()) << "the taps did not start the story";
        ASSERT_GT(RunUntil(InDungeon, 2000), 0) << "the first room did not load";
    }
    // From boot to the first room with the hero's body in it, as the fight tests start.
    void BootIntoFirstRunWithHero() {
        ASSERT_NO_FATAL_FAILURE(BootToTitle());
        ASSERT_NO_FATAL_FAILURE(StartFirstRun());
        ASSERT_GT(RunUntil([] { return Tamble::Hero::instance && Game::curHeroData()->avatar; }, 200), 0)
            << "the hero never came";
    }

public:
    static bool Idle() { return gameboot::Idle(); }
    static bool InDungeon() { return gameboot::InDungeon(); }
    static int RunUntil(const std::function<bool()>& done, int limit) { return gameboot::RunUntil(done, limit); }
    static void Frames(int n) { gameboot::Frames(n); }
    static glm::vec2 CenterOf(engine::GameObject* go) {
        glm::vec2 c[4];
        engine::RectTransform::Of(go)->GetScreenCorners(c);
        return (c[0] + c[2]) * 0.5f;
    }
    // A finger down and up on the object's centre.
    static void Tap(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        ASSERT_TRUE(go->activeInHierarchy()) << go->name << " is not shown";
        const glm::vec2 at = CenterOf(go);
        engine::ScriptedInput::MoveMouse(at);
        engine::ScriptedInput::PressMouse(0, at);
        Frames(1);
        engine::ScriptedInput::ReleaseMouse(0, at);
        Frames(1);
    }

protected:
    fs::path package, data;
    bool booted = false;
};

}  // namespace walk
