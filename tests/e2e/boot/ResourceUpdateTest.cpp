// A boot against a resource server: a local HTTP server in the test serves a package whose "table"
// bundle holds one more story row; with the server down the boot goes on with the packaged tables.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/EngineSetup.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "engine/bt/Variables.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "tables/OtherTableManagers.h"
#include "tests/e2e/boot/PackageEdit.h"
#include "tests/e2e/boot/SharedPackage.h"
#include "tests/support/LogRule.h"
#include "tools/bundler/Bundler.h"

namespace {

using namespace Tamble;
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ResourceUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path built = fs::path(TAMBLE_BINARY_DIR) / "package";
        if (!fs::exists(built / "boot" / "boot_scene.json")) GTEST_SKIP() << "package not built";
        dir = fs::temp_directory_path() / ("tamble_resupdate_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        fs::copy(built, dir / "package", fs::copy_options::recursive);
        // The server's content, the same for every test: built once for all of them.
        const fs::path made = sharedpackage::Get(
            "resupdate-server",
            "one more story row, signed with " + Read(fs::path(TAMBLE_BINARY_DIR) / "hotfix-dev-key.pem"),
            [](const fs::path& out) {
                // The sample content with one more story row.
                fs::copy(fs::path(TAMBLE_SOURCE_DIR) / "content", out / "content",
                         fs::copy_options::recursive);
                std::string story = Read(out / "content" / "tables" / "STORY.json");
                story.replace(
                    story.find("{\"rows\": ["), 10,
                    R"({"rows": [{"id": "from_server", "res": {"bundle": "other", "asset": "story_boss_slimeking"}, "newType": false},)");
                std::ofstream(out / "content" / "tables" / "STORY.json") << story;
                bundler::Options o;
                o.contentDir = out / "content";
                o.outDir = out / "server";
                // The server's hot-patch script is signed with the build's key, as a release server's would
                // be.
                o.signingKeyPem = Read(fs::path(TAMBLE_BINARY_DIR) / "hotfix-dev-key.pem");
                bundler::Result r = bundler::Build(o);
                EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
                return r.ok;
            });
        ASSERT_FALSE(made.empty());
        // Each test may change its server's files.
        fs::copy(made / "server", dir / "server", fs::copy_options::recursive);
    }
    void TearDown() override {
        if (server.is_running()) server.stop();
        if (serving.joinable()) serving.join();
        if (booted) {
            engine::Engine::Instance().Shutdown();
            engine::Engine::Instance().Reset();
        }
        fs::remove_all(dir);
    }
    int Serve() {
        const fs::path files = dir / "server" / "Android";
        server.Get(R"(/[^/]+/Android/(.+))", [files](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            if (name.find("..") != std::string::npos || !fs::is_regular_file(files / name)) {
                res.status = 404;
                return;
            }
            res.set_content(Read(files / name), "application/octet-stream");
        });
        server.set_keep_alive_max_count(1);  // stop() need not wait out a kept-alive connection
        const int port = server.bind_to_any_port("127.0.0.1");
        serving = std::thread([this] { server.listen_after_bind(); });
        return port;
    }
    void UseServer(int port) {
        // The packaged settings with a server address (the script key stays).
        nlohmann::json settings = nlohmann::json::parse(Read(dir / "package" / "settings.json"));
        settings["onlyUseLocalRes"] = false;
        settings["hidePet"] = false;
        settings["resBaseUrl"] = "http://127.0.0.1:" + std::to_string(port);
        std::ofstream(dir / "package" / "settings.json") << settings.dump();
    }
    bool BootToTitle() {
        if (booted) {  // a second start of the game in the same folders
            engine::Engine::Instance().Shutdown();
            engine::Engine::Instance().Reset();
        }
        booted = true;
        // Real time between frames lets the server answer.
        return packageedit::BootToTitle(dir / "data", dir / "package", false, 2000,
                                        [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    }

    fs::path dir;
    httplib::Server server;
    std::thread serving;
    bool booted = false;
};

TEST_F(ResourceUpdate, AChangedTableBundleFromTheServerIsLoaded) {
    UseServer(Serve());
    engine::Log::Capture cap;
    ASSERT_TRUE(BootToTitle());
    EXPECT_TRUE(StoryTableManager::Instance().HasKey("from_server"));
    EXPECT_TRUE(StoryTableManager::Instance().HasKey("guide"));
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0);
}

TEST_F(ResourceUpdate, WithTheServerDownTheBootUsesThePackagedTables) {
    // The line this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "ABMgr: server version file: Failed to connect");
    const int port = Serve();
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.stop();
    serving.join();
    UseServer(port);
    ASSERT_TRUE(BootToTitle());
    EXPECT_FALSE(StoryTableManager::Instance().HasKey("from_server"));
    EXPECT_TRUE(StoryTableManager::Instance().HasKey("guide"));
}

TEST_F(ResourceUpdate, ARefusedDownloadedBundleLeavesTheCacheAndTheNextStartDoesNotMeetIt) {
    // The server's tree globals nest far too deep; its other bundles are the package's.
    ASSERT_NO_FATAL_FAILURE(packageedit::ReplaceAsset(dir / "server" / "Android", "behavior",
                                                      "GlobalVariables", packageedit::Nested(100000)));
    const int port = Serve();
    UseServer(port);
    const fs::path cached = dir / "data" / "BundleCache" / "bundles" / "behavior";
    {
        // The lines the first start writes on purpose: the refusal and what it costs this start.
        const testsupport::ExpectLog refused(engine::LogLevel::Error, "ABMgr: tree \"GlobalVariables\" refused");
        const testsupport::ExpectLog dropped(
            engine::LogLevel::Warn,
            "ABMgr: downloaded bundle behavior dropped from the cache: its content was refused; the packaged "
            "copy is used from the next start");
        const testsupport::ExpectLog noGlobals(
            engine::LogLevel::Warn, "Global tree variables: GlobalVariables of bundle behavior did not load");
        engine::Log::Capture cap;
        ASSERT_TRUE(BootToTitle());
        EXPECT_EQ(cap.Count(engine::LogLevel::Error), 1);
        EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "GlobalVariables"));
    }
    EXPECT_TRUE(!fs::exists(cached) || fs::is_empty(cached)) << "the refused copy is still cached";
    // The next start, with the server gone, plays the packaged copy: only the server's absence is said.
    server.stop();
    serving.join();
    const testsupport::ExpectLog serverGone(engine::LogLevel::Warn,
                                            "ABMgr: server version file: Failed to connect");
    engine::Log::Capture cap;
    ASSERT_TRUE(BootToTitle());
    EXPECT_EQ(cap.Count(engine::LogLevel::Warn), 1);
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0);
    EXPECT_NE(engine::bt::GlobalVariables::Instance().GetVariable("difficulty"), nullptr)
        << "the packaged tree globals did not load";
    EXPECT_TRUE(StoryTableManager::Instance().HasKey("guide"));
}

}  // namespace
