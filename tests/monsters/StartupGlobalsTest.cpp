/*
 * Boots the first scene on the built package with a scratch data folder, then runs frames until
 * the behaviour trees' global variables exist and checks a value, their count and the error log.
 * The engine, the globals and the two path settings are shared by the whole process, so the test
 * resets the first two before and after its run and puts the paths back at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/EngineSetup.h"
#include "engine/bt/Variables.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "game/GameSetup.h"

namespace {

// The boot declares the global tree variables from the packaged asset.
TEST(StartupGlobalsTest, StartUpDeclaresTheGlobalTreeVariables) {
    const std::string package = std::string(TAMBLE_BINARY_DIR) + "/package";
    if (!std::filesystem::exists(package + "/Android/behavior")) GTEST_SKIP() << "content package not built";
    const std::string data = std::string(TAMBLE_BINARY_DIR) + "/test-tmp/startup-globals";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    const std::string keepPackage = engine::Paths::PackageDir(), keepData = engine::Paths::PersistentDir();
    engine::Paths::SetPackageDir(package);
    engine::Paths::SetPersistentDir(data);
    engine::Engine::Instance().Reset();
    // Cleared so that a variable left by an earlier test in the same process cannot end the wait
    // below at once.
    engine::bt::GlobalVariables::Instance().Reset();
    Tamble::InstallGame(engine::Engine::Instance().options());

    engine::Log::Capture log;
    ASSERT_TRUE(Tamble::CreateBootScene());
    // The variables may take some frames to arrive; the wait gives up after 200, and the assertion
    // after it then reports the missing variable.
    for (int i = 0; i < 200 && !engine::bt::GlobalVariables::Instance().GetVariable("maxWaitTime"); ++i)
        engine::Engine::Instance().RunFrame();
    auto maxWait = engine::bt::GlobalVariables::Instance().GetVariable("maxWaitTime");
    ASSERT_TRUE(maxWait);
    EXPECT_FLOAT_EQ(std::get<float>(maxWait->value), 1.5f);
    EXPECT_EQ(engine::bt::GlobalVariables::Instance().variables().all().size(), 7u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);

    engine::Engine::Instance().Reset();
    engine::bt::GlobalVariables::Instance().Reset();
    engine::Paths::SetPackageDir(keepPackage);
    engine::Paths::SetPersistentDir(keepData);
}

}  // namespace
