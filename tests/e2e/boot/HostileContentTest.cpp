// A package whose content was changed after it was built: deeply nested JSON in the assets read at
// boot, and a developer tool placed in the title level. Each is refused or inert, and the title is
// reached.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "tests/e2e/boot/PackageEdit.h"
#include "tests/support/LogRule.h"

namespace {

using namespace Tamble;
namespace fs = std::filesystem;
using engine::LogLevel;

class HostileContent : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path built = fs::path(TAMBLE_BINARY_DIR) / "package";
        if (!fs::exists(built / "boot" / "boot_scene.json")) GTEST_SKIP() << "package not built";
        dir = fs::temp_directory_path() / ("tamble_hostile_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        fs::copy(built, dir / "package", fs::copy_options::recursive);
    }
    void TearDown() override {
        if (booted) {
            engine::Engine::Instance().Shutdown();
            engine::Engine::Instance().Reset();
        }
        fs::remove_all(dir);
    }
    fs::path Bundles() const { return dir / "package" / "Android"; }
    // Boots the changed package headless; true once the title is up.
    bool BootToTitle(bool dev = false) {
        booted = true;
        return packageedit::BootToTitle(dir / "data", dir / "package", dev, 600);
    }
    fs::path dir;
    bool booted = false;
};

struct NestedCase {
    const char* name;
    const char* bundle;
    const char* asset;
    const char* warning;  // what the game says of the missing asset, if anything
};

class NestedContent : public HostileContent, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedContent, IsRefusedWithOneErrorLineAndTheTitleIsReached) {
    const NestedCase& c = GetParam();
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog refused(LogLevel::Error,
                                         std::string("\"") + c.asset + "\" refused: nested deeper than");
    std::optional<testsupport::ExpectLog> missing;
    if (c.warning) missing.emplace(LogLevel::Warn, c.warning);
    // About 200 kB: far deeper than any reader could follow on the stack.
    ASSERT_NO_FATAL_FAILURE(
        packageedit::ReplaceAsset(Bundles(), c.bundle, c.asset, packageedit::Nested(100000)));
    engine::Log::Capture cap;
    ASSERT_TRUE(BootToTitle());
    EXPECT_EQ(cap.Count(LogLevel::Error), 1);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, c.asset)) << "the error names the refused asset";
    EXPECT_TRUE(cap.Contains("nested deeper than"));
    for (const engine::LogLine& line : cap.lines())
        EXPECT_LT(line.text.size(), 2000u) << line.text.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(AtBoot, NestedContent,
                         ::testing::Values(NestedCase{"TreeGlobals", "behavior", "GlobalVariables",
                                                      "Global tree variables: GlobalVariables of bundle "
                                                      "behavior did not load"},
                                           NestedCase{"LogoController", "scene/kaichang", "Logo@brenvolaster",
                                                      nullptr},
                                           NestedCase{"TitleLevel", "scene/kaichang", "kaichang", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

class CaptureInContent : public HostileContent, public ::testing::WithParamInterface<bool> {};

TEST_P(CaptureInContent, CapturesWithItsKeyOnlyWithDev) {
    const bool dev = GetParam();
    // The capture tool on the logo's camera, switched on and bound to F12, as content could place it.
    std::string error;
    auto archive = engine::BundleArchive::OpenFile((Bundles() / "scene/kaichang").string(), &error);
    ASSERT_TRUE(archive) << error;
    nlohmann::json level =
        nlohmann::json::parse(*archive->ReadEntry(archive->manifest().Find("kaichang")->path, &error));
    level["roots"].push_back({{"name", "CaptureScreen"},
                              {"components",
                               {{{"type", "Transform"}},
                                {{"type", "CaptureScreen"},
                                 {"m_Work", true},
                                 {"m_Key", static_cast<int>(engine::KeyCode::F12)}}}}});
    ASSERT_NO_FATAL_FAILURE(packageedit::ReplaceAsset(Bundles(), "scene/kaichang", "kaichang", level.dump()));
    ASSERT_TRUE(BootToTitle(dev));
    ASSERT_NE(engine::GameObject::Find("CaptureScreen"), nullptr) << "the level was not loaded as changed";
    for (int i = 0; i < 3; ++i) {
        engine::ScriptedInput::PressKey(engine::KeyCode::F12);
        engine::Engine::Instance().RunFrame();
        engine::ScriptedInput::ReleaseKey(engine::KeyCode::F12);
        for (int f = 0; f < 20; ++f) engine::Engine::Instance().RunFrame();
    }
    // With --dev the same tool writes its files: the key reached it.
    EXPECT_EQ(fs::exists(dir / "data" / "Images"), dev);
}

INSTANTIATE_TEST_SUITE_P(TitleLevel, CaptureInContent, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Dev" : "Player"); });

}  // namespace
