/*
 * Checks how ABMgr starts up from up to three version lists: one from the server, one in the
 * persistent folder and one shipped in the package. Tests arrange the files and a local server,
 * call Init and then compare the result code, the local list and the requests the server saw. The
 * result is a bit mask, so several failures can show in one code. Answers arrive through callbacks
 * in later frames, so tests that call ABMgr::Init directly must run frames with RunUntil.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AssetsFixture.h"
#include "engine/core/Log.h"
#include "tests/support/LogRule.h"

namespace assets_test {
namespace {

class ABMgrInitTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        // Keeps the list as written, config first and table second, for later comparison with
        // InfoList().
        packaged_ = WritePackage({{"config", {{"LevelData", "{}"}}}, {"table", {{"c_table_ITEM", "x"}}}});
    }
    // Made up of the version 1.0.0 and the platform name. It must equal the path Init asks for, or
    // the server answers 404 despite the Put.
    std::string ServerListPath() const { return "/res/1.0.0/Android/ResVer.json"; }
    std::string PersistentFile() const { return (persistent() / "ResVer.json").string(); }
    std::vector<BundleInfo> packaged_;
};

TEST_F(ABMgrInitTest, ErrorBitsOfEachSource) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Warn, "ABMgr: server version file: HTTP");
    const testsupport::ExpectLog expected2(
        engine::LogLevel::Warn, "ABMgr: server version file is not a version list: not valid JSON");
    const testsupport::ExpectLog expected3(
        engine::LogLevel::Warn, "ABMgr: server version file is not a version list: not a JSON object");
    const testsupport::ExpectLog expected4(engine::LogLevel::Warn,
                                           "解析本地包外版本文件失败：not valid JSON");
    const testsupport::ExpectLog expected5(engine::LogLevel::Warn,
                                           "ABMgr: packaged version file: Couldn't open file");
    const testsupport::ExpectLog expected6(engine::LogLevel::Warn, "包内版本文件解析失败:not valid JSON");
    struct Case {
        const char* what;
        const char* server;      // nullptr: 404
        const char* persistent;  // nullptr: no file
        const char* packaged;    // nullptr: file removed
        // Bits add up: 1 server list not obtained, 2 server body unusable, 4 persistent file
        // unusable, 8 packaged file missing, 16 packaged file unusable. A dead server together
        // with a missing package gives 1 | 8 = 9.
        int code;
        // Falls back to the packaged 1.0.0 where no persistent list applies, and is empty when the
        // packaged list cannot be read either.
        const char* localVersion;
    };
    const Case cases[] = {
        {"all good, persistent wins", "{}", R"({"m_Version":"1.0.0.2"})", "", 0, "1.0.0.2"},
        {"server 404", nullptr, nullptr, "", 1, "1.0.0"},
        {"server body not JSON", "<html>oops</html>", nullptr, "", 2, "1.0.0"},
        {"server body JSON but no list", "[1,2]", nullptr, "", 2, "1.0.0"},
        {"persistent unreadable", "{}", "{{{{", "", 4, "1.0.0"},
        {"packaged missing", "{}", nullptr, nullptr, 8, ""},
        {"packaged not JSON", "{}", nullptr, "garbage", 16, ""},
        {"persistent and packaged bad", "{}", "{{", "garbage", 4 | 16, ""},
        {"server down and package missing", nullptr, nullptr, nullptr, 1 | 8, ""},
        {"persistent of another version", "{}", R"({"m_Version":"1.0.01"})", "", 0, "1.0.0"},
    };
    // Saved before the loop, which removes this file in each case and may write garbage in its
    // place.
    std::string goodPackaged = ReadFile(package() / "Android" / "ResVer.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Instance().Reset();
        fs::remove(PersistentFile());
        if (c.persistent) WriteFile(PersistentFile(), c.persistent);
        fs::remove(package() / "Android" / "ResVer.json");
        // An empty string means that the good list is put back, since its first character is the
        // terminator; "garbage" is written as it stands.
        if (c.packaged)
            WriteFile(package() / "Android" / "ResVer.json", *c.packaged ? c.packaged : goodPackaged);
        FileServer server;
        if (c.server) server.Put(ServerListPath(), c.server);
        engine::Log::Capture log;
        EXPECT_EQ(Init(server.Base()), c.code);
        EXPECT_EQ(ABMgr::BundleInfoMgrLocal().m_Version, c.localVersion);
        EXPECT_EQ(server.Count(ServerListPath()), 1);
        EXPECT_FALSE(ABMgr::OnlyUseLoacalRes());
        if (c.code & 4) {
            EXPECT_TRUE(log.Contains("解析本地包外版本文件失败：")) << "persistent parse log line";
        }
        EXPECT_EQ(ABMgr::BundleInfoMgrLocal().persistentDataPath(), persistent().string());
    }
}

TEST_F(ABMgrInitTest, LocalOnlyReadsNeitherServerNorPersistentFile) {
    WriteFile(PersistentFile(), R"({"m_Version":"1.0.0.9","m_InfoList":[{"name":"downloaded"}]})");
    FileServer server;
    server.Put(ServerListPath(), "{}");
    EXPECT_EQ(Init(server.Base(), /*onlyLocal=*/true), 0);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(ABMgr::OnlyUseLoacalRes());
    EXPECT_EQ(ABMgr::BundleInfoMgrLocal().InfoList(), packaged_);
    EXPECT_FALSE(ABMgr::Instance()->m_ServerInfoMgr.has_value());

    bool called = false, result = true;
    // No frame runs before the checks, so the answer must come inside the call. The result starts
    // as true so that false can come only from the callback.
    ABMgr::CheckResUpdate(nullptr, [&](bool r) {
        called = true;
        result = r;
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(result);
}

TEST_F(ABMgrInitTest, ASecondInitAnswersOnceAndOnlyForItself) {
    FileServer server;
    server.Put(ServerListPath(), "{}");
    int first = 0, second = 0;
    ABMgr::Init(
        "Android", package().string(), persistent().string(), [&](int) { ++first; }, false, server.Base(),
        ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload, ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
    // Called before a frame has run for the first Init. It is local-only, so OnlyUseLoacalRes()
    // tells at the end which of the two calls took effect.
    ABMgr::Init(
        "Android", package().string(), persistent().string(), [&](int) { ++second; }, true, "",
        ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload, ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
    ASSERT_TRUE(RunUntil([&] { return second > 0; }));
    // Let the first chain's server answer arrive and be handled.
    ASSERT_TRUE(RunUntil([&] {
        // Waiting until the server was asked and the client is idle gives the first callback its
        // chance to fire; otherwise a count of 0 could just mean that the test looked too early.
        return server.Count(ServerListPath()) == 1 && engine::HttpClient::Instance().pending() == 0;
    }));
    Frames(5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(ABMgr::OnlyUseLoacalRes());
}

TEST_F(ABMgrInitTest, NoServerAddressStillUsesThePersistentFile) {
    WriteFile(PersistentFile(), R"({"m_Version":"1.0.0","m_InfoList":[{"name":"downloaded","hash":"ab"}]})");
    EXPECT_EQ(Init(""), 0);
    // An empty address sets the local-only flag although the caller did not ask for it. Unlike an
    // explicit local-only start, the persistent list still wins over the packaged one.
    EXPECT_TRUE(ABMgr::OnlyUseLoacalRes());
    ASSERT_EQ(ABMgr::BundleInfoMgrLocal().InfoList().size(), 1u);
    EXPECT_EQ(ABMgr::BundleInfoMgrLocal().InfoList()[0].name, "downloaded");
}

TEST_F(ABMgrInitTest, ServerThatNeverAnswersTimesOutAsUnreachable) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "ABMgr: server version file: timed out after");
    // The socket listens but nothing accepts or replies. The system completes the connection from
    // the backlog, so the client connects and then waits for an answer that does not come.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks a free one; getsockname then writes it back into
    // the address for the URL below.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    auto start = std::chrono::steady_clock::now();
    int code = Init("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/res");
    auto waited = std::chrono::steady_clock::now() - start;
    close(fd);
    EXPECT_EQ(code, 1);
    // The lower bound shows that Init really waited for an answer, the upper one that it gave up
    // by itself.
    EXPECT_GE(waited, std::chrono::milliseconds(4500));
    EXPECT_LT(waited, std::chrono::seconds(12));
    EXPECT_EQ(ABMgr::BundleInfoMgrLocal().InfoList(), packaged_);
}

TEST_F(ABMgrInitTest, HostileNamesInTheServerListAreRefusedAndNeverFetched) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Warn,
                                           "ABMgr: server version file: refused bundle \"");
    const testsupport::ExpectLog expected2(
        engine::LogLevel::Warn, "ABMgr: server version file: refused bundle \"a\\b\": backslash in name");
    FileServer server;
    BundleInfo evil = Entry("../../outside", packaged_[0].hash);
    BundleInfo evil2 = Entry("/etc/passwd", packaged_[0].hash);
    BundleInfo evil3 = Entry("a\\b", packaged_[0].hash);
    // The refused entries stand between two good ones, so the comparison with packaged_ shows that
    // they alone are dropped and that the order of the rest is kept.
    server.Put(ServerListPath(), ListJson({packaged_[0], evil, evil2, evil3, packaged_[1]}));
    engine::Log::Capture log;
    ASSERT_EQ(Init(server.Base()), 0);
    ASSERT_TRUE(ABMgr::Instance()->m_ServerInfoMgr);
    EXPECT_EQ(ABMgr::Instance()->m_ServerInfoMgr->InfoList(), packaged_);
    EXPECT_TRUE(log.Contains("../../outside"));
    EXPECT_TRUE(log.Contains("/etc/passwd"));
    bool done = false;
    // Runs a whole update check, so that a refused name, had it been kept, could show up among the
    // requests or as a file outside the folder.
    ABMgr::CheckResUpdate(nullptr, [&](bool) { done = true; });
    EXPECT_TRUE(RunUntil([&] { return done; }));
    for (const auto& r : server.Requests()) EXPECT_EQ(r.find(".."), std::string::npos) << r;
    EXPECT_FALSE(fs::exists(root_ / "outside"));
}

TEST_F(ABMgrInitTest, RelativePackageFolderWorksInEveryLoadMode) {
    using Mode = ABMgr::AssetBundleLoadType;
    std::string relative = fs::relative(package(), fs::current_path()).string();
    ASSERT_FALSE(fs::path(relative).is_absolute());
    for (Mode mode : {Mode::WebRequest, Mode::LoadFromCacheOrDownload, Mode::LoadFromFileAsync}) {
        SCOPED_TRACE(static_cast<int>(mode));
        engine::Engine::Instance().Reset();
        // Stands for "no answer yet", since 0 already means success.
        int code = -1;
        ABMgr::Init(
            "Android", relative, persistent().string(), [&code](int c) { code = c; }, true, "", mode,
            ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
        ASSERT_TRUE(RunUntil([&] { return code != -1; }));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ABMgr::BundleInfoMgrLocal().InfoList(), packaged_);
        // Loading an asset shows that the relative folder also works for the bundles themselves
        // and not just for the version file.
        EXPECT_EQ(LoadText("table", "c_table_ITEM"), "x");
    }
}

TEST_F(ABMgrInitTest, DamagedDownloadCacheIndexDoesNotStopTheStart) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "BundleCache: skipped");
    // Valid JSON with wrong types: an object as a name, a number and a boolean as hashes. The
    // second entry bears the name of the bundle table, which must still load below.
    WriteFile(persistent() / "BundleCache" / "index.json",
              R"({"entries":[{"name":{"a":1},"hash":7,"size":1},{"name":"table","hash":false,"size":2}]})");
    engine::Log::Capture log;
    ASSERT_EQ(Init(""), 0);
    EXPECT_EQ(LoadText("table", "c_table_ITEM"), "x");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warn, "damaged"));
}

}  // namespace
}  // namespace assets_test
