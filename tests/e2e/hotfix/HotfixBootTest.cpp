// The hot-patch script through the whole boot: from its bundle, checked against the packaged key, run
// before the title. Each package here is built by the bundler from the sample content with one script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/GameApp.h"
#include "app/LuaPatchMgr.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/script/Signature.h"
#include "tests/e2e/boot/SharedPackage.h"
#include "tests/support/GameBoot.h"
#include "tests/support/LogRule.h"
#include "tools/bundler/Bundler.h"

namespace {

using namespace Tamble;
namespace fs = std::filesystem;
using engine::LogLevel;

// The replacement puts a field and the object's name into its result, so a match shows that the
// script ran and that `self` is the live GameApp. With m_IsShowAd true and the name
// "GameApp(Clone)" it returns "patched true GameApp(Clone)".
constexpr const char* kPatchUrl = R"(
    Hotfix.Patch('Tamble.GameApp.GetNormalResServerUrl', function(self)
        return 'patched ' .. tostring(self.m_IsShowAd) .. ' ' .. self.name
    end)
)";

// Each test gets its own directory for save data and package, and at most one boot, which TearDown
// undoes.
class HotfixBoot : public ::testing::Test {
protected:
    void SetUp() override {
        built = fs::path(TAMBLE_BINARY_DIR) / "package";
        // The skip returns from SetUp before dir is assigned, so TearDown then finds an empty path
        // and booted still false.
        if (!fs::exists(built / "boot" / "boot_scene.json")) GTEST_SKIP() << "package not built";
        // The process id and test name keep tests running side by side out of each other's
        // directories.
        dir = fs::temp_directory_path() / ("tamble_hotfix_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        // The game goes down before its data directory is deleted.
        if (booted) gameboot::TearDown();
        fs::remove_all(dir);
    }
    // The built package with its bundles rebuilt from the sample content carrying `script`, signed with
    // `signingPem` (unsigned when empty) and trusting `trustedPem`'s public half. Tests that sign alike
    // share one bundler run.
    fs::path PackageWith(const std::string& script, const std::string& signingPem,
                         const std::string& trustedPem) {
        // The script and signing key text identify the shared build. The trusted key is not part
        // of it, which is why trust is changed further down, in the test's own copy.
        const fs::path made = sharedpackage::Get(
            signingPem.empty() ? "hotfix-unsigned" : "hotfix-signed", script + "\n" + signingPem,
            [&](const fs::path& out) {
                fs::copy(built, out / "package", fs::copy_options::recursive);
                // The content is copied so that the script can be overwritten without touching the
                // source tree.
                fs::copy(fs::path(TAMBLE_SOURCE_DIR) / "content", out / "content",
                         fs::copy_options::recursive);
                // The temporary stream closes at the end of this statement, so the script is on
                // disk before the bundler reads it.
                std::ofstream(out / "content" / "hotfix" / "GameHotfix.lua", std::ios::binary) << script;
                bundler::Options o;
                o.contentDir = out / "content";
                o.outDir = out / "package";
                o.signingKeyPem = signingPem;
                o.settingsFile = out / "content" / "boot" / "settings.json";
                bundler::Result r = bundler::Build(o);
                EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
                return r.ok;
            });
        EXPECT_FALSE(made.empty());
        // Working on a private copy keeps the settings edit below away from other tests that use
        // the same build.
        fs::copy(made / "package", dir / "package", fs::copy_options::recursive);
        // Equal keys need no edit. An unsigned build has an empty signingPem, so it differs from a
        // real trusted key and gets that key's public half written here.
        if (trustedPem != signingPem) {
            // The package trusts another key than the one that signed the script.
            std::string publicKey, error;
            EXPECT_TRUE(engine::script::PublicKeyHex(trustedPem, publicKey, &error)) << error;
            const fs::path settingsFile = dir / "package" / "settings.json";
            std::ifstream in(settingsFile, std::ios::binary);
            // With exceptions off, malformed JSON gives a discarded value, which the is_object
            // check reports.
            nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
            // The file is closed before it is reopened for truncation below.
            in.close();
            EXPECT_TRUE(settings.is_object());
            settings["hotfixPublicKey"] = publicKey;
            std::ofstream(settingsFile, std::ios::binary | std::ios::trunc) << settings.dump(2) << "\n";
        }
        return dir / "package";
    }
    void Boot(const fs::path& package) {
        // Set before the boot is attempted, so a boot that fails halfway is still torn down.
        booted = true;
        ASSERT_TRUE(gameboot::Boot(gameboot::HeadlessOptions(dir / "data", package)));
        if (gameboot::RunUntil(gameboot::AtTitle, 400) < 0) FAIL() << "the title was not reached in 400 frames";
    }
    // Gives an empty string when the key file cannot be read.
    static std::string DevKey() {
        std::ifstream in(fs::path(TAMBLE_BINARY_DIR) / "hotfix-dev-key.pem", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path built, dir;
    bool booted = false;
};

TEST_F(HotfixBoot, TheShippedScriptRunsAtBootWithoutAWarning) {
    // The capture starts before the boot because the lines it checks are written during it.
    engine::Log::Capture cap;
    Boot(built);
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "GameHotfix: no patches in build"));
    EXPECT_EQ(cap.Count(LogLevel::Warn), 0);
    EXPECT_EQ(cap.Count(LogLevel::Error), 0);
    EXPECT_NE(LuaPatchMgr::Instance()->luaEnv, nullptr);
}

TEST_F(HotfixBoot, ASignedScriptPatchesTheGame) {
    const std::string key = DevKey();
    // An empty key would make PackageWith build an unsigned package and, as both arguments match,
    // leave the trusted key alone.
    ASSERT_FALSE(key.empty());
    engine::Log::Capture cap;
    Boot(PackageWith(kPatchUrl, key, key));
    EXPECT_EQ(cap.Count(LogLevel::Error), 0);
    EXPECT_EQ(GameApp::Instance()->GetNormalResServerUrl(), "patched true GameApp(Clone)");
}

TEST_F(HotfixBoot, AScriptSignedWithAnotherKeyIsRefusedWithOneLine) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(
        engine::LogLevel::Error, "Hot-patch script GameHotfix.lua refused: the signature does not match");
    std::string other, error;
    ASSERT_TRUE(engine::script::GenerateEd25519(other, &error));
    engine::Log::Capture cap;
    // The script carries a valid development signature, but the settings name the public half of
    // the freshly generated key.
    Boot(PackageWith(kPatchUrl, DevKey(), other));
    EXPECT_EQ(cap.Count(LogLevel::Error), 1);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "GameHotfix.lua refused"));
    EXPECT_EQ(LuaPatchMgr::Instance()->luaEnv, nullptr);
    // Searching backwards from position 0 can match only at the start, so npos means the result
    // does not begin with "patched" and the built-in method answered.
    EXPECT_EQ(GameApp::Instance()->GetNormalResServerUrl().rfind("patched", 0), std::string::npos);
}

TEST_F(HotfixBoot, AnUnsignedScriptIsRefusedWithOneLine) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(
        engine::LogLevel::Error,
        "Hot-patch script GameHotfix.lua refused: the signature asset is not 64 signature bytes and a stamp");
    // The absent signature asset is logged as a warning of its own, apart from the refusal, so the
    // error count below stays at one.
    const testsupport::ExpectLog unsigned_(
        engine::LogLevel::Warn,
        "cannot load GameHotfix.lua.sig of bundle hotfix: bundle hotfix has "
        "no asset \"GameHotfix.lua.sig\"");
    engine::Log::Capture cap;
    Boot(PackageWith(kPatchUrl, "", DevKey()));
    EXPECT_EQ(cap.Count(LogLevel::Error), 1);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "the signature asset is not 64 signature bytes and a stamp"));
    EXPECT_EQ(LuaPatchMgr::Instance()->luaEnv, nullptr);
}

}  // namespace
