/*
 * Boots the game headless on a fresh data folder and runs frames until the global tree variables
 * appear, then checks one value, their number and that no error was logged. The globals and paths
 * are shared by the whole process, so the test clears the former and restores the latter.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/bt/Variables.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "tests/support/GameBoot.h"

namespace {

// The boot declares the global tree variables from the packaged asset.
TEST(StartupGlobalsTest, StartUpDeclaresTheGlobalTreeVariables) {
    if (!gameboot::PackageBuilt()) GTEST_SKIP() << "content package not built";
    const gameboot::fs::path data = gameboot::fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "startup-globals";
    gameboot::FreshDataFolder(data);
    // Cleared before the boot, so that a variable found later can only have been declared by this
    // start.
    engine::bt::GlobalVariables::Instance().Reset();
    // The other tests of this program run without the package.
    const std::string keepPackage = engine::Paths::PackageDir(), keepData = engine::Paths::PersistentDir();

    // Opened before the boot so that errors logged during start-up count too.
    engine::Log::Capture log;
    ASSERT_TRUE(gameboot::Boot(gameboot::HeadlessOptions(data)));
    for (int i = 0; i < 200 && !engine::bt::GlobalVariables::Instance().GetVariable("maxWaitTime"); ++i)
        engine::Engine::Instance().RunFrame();
    auto maxWait = engine::bt::GlobalVariables::Instance().GetVariable("maxWaitTime");
    ASSERT_TRUE(maxWait);
    EXPECT_FLOAT_EQ(std::get<float>(maxWait->value), 1.5f);
    EXPECT_EQ(engine::bt::GlobalVariables::Instance().variables().all().size(), 7u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);

    gameboot::TearDown();
    engine::bt::GlobalVariables::Instance().Reset();
    engine::Paths::SetPackageDir(keepPackage);
    engine::Paths::SetPersistentDir(keepData);
}

}  // namespace
