/*
 * Runs leaderboard requests against a real HTTP server on the loopback and checks what was sent,
 * what was decoded and what was logged. The server runs on its own thread; it records each body
 * and clearance header and replies with the status and answer text the test has set. Most tests
 * set the answer, open a log capture, send a request and run engine frames until an expected line
 * is in the log. The log is thus the signal that a request has ended as well as the thing under
 * test. Server and client settings are made anew for each test and put back afterwards.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/services/LeaderboardClient.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "tests/support/LogRule.h"

using namespace Tamble;

namespace {

// The leaderboard server on the loopback: it keeps what arrived and answers by command.
class LeaderboardClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        HttpUtil::config() = {};
        server.set_keep_alive_max_count(1);  // one request per connection: stop() need not wait
        server.Post("/api", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on the server's thread while the test reads the same lists from its
            // own, so both sides take this lock.
            std::lock_guard<std::mutex> lock(mutex);
            bodies.push_back(req.body);
            clearances.push_back(req.has_header("CLEARANCE") ? req.get_header_value("CLEARANCE") : "<none>");
            // The body is recorded before this point, so a refused request still counts as one
            // that arrived. An error status goes out without the answer text.
            if (status != 200) {
                res.status = status;
                return;
            }
            res.set_content(answer, "application/json");
        });
        // A port of its own: parallel test processes must not answer each other's requests.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serving = std::thread([this] { server.listen_after_bind(); });
        // Stopping before the loop runs would leave it running forever.
        for (int i = 0; i < 500 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // A failed assertion here skips the test body, but gtest still calls TearDown, which stops
        // the server and joins the thread.
        ASSERT_TRUE(server.is_running());
        HttpUtil::config().host = "127.0.0.1";
        HttpUtil::config().port = port;
    }
    void TearDown() override {
        // stop() makes the listening call return, which lets the join end. If the port could not
        // be bound, SetUp left before starting the thread, hence the check for joinable. A thread
        // still joinable when it is destroyed would end the whole process.
        server.stop();
        if (serving.joinable()) serving.join();
        HttpUtil::config() = {};
        engine::Engine::Instance().Reset();
    }
    // Frames until the log shows the request ended (an answer line or an error).
    bool RunUntilLogged(engine::Log::Capture& cap, const std::string& text) {
        // Gives up after 400 rounds with 5 ms of sleep each, so after two seconds or a little
        // more. The text is accepted at three log levels; a caller that cares about the level
        // checks it afterwards.
        for (int i = 0; i < 400; ++i) {
            engine::Engine::Instance().RunFrame();
            if (cap.Contains(engine::LogLevel::Info, text) || cap.Contains(engine::LogLevel::Error, text) ||
                cap.Contains(engine::LogLevel::Warn, text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string LastBody() {
        std::lock_guard<std::mutex> lock(mutex);
        return bodies.empty() ? "" : bodies.back();
    }
    std::string LastClearance() {
        std::lock_guard<std::mutex> lock(mutex);
        return clearances.empty() ? "" : clearances.back();
    }

    httplib::Server server;
    std::thread serving;
    int port = 0;
    std::mutex mutex;
    std::vector<std::string> bodies, clearances;
    std::string answer;
    int status = 200;
};

TEST_F(LeaderboardClientTest, RequestsAreCompactEnvelopesInDeclarationOrder) {
    PlayerData quoted;
    quoted.name = "A \"quoted\" name";
    PlayerData broken;
    // The bytes FF and FE never occur in valid UTF-8. The expected body holds the replacement
    // character U+FFFD (EF BF BD) once for each, so a broken name is still sent as valid JSON.
    broken.name = "bad \xff\xfe";
    const std::pair<std::unique_ptr<ReqBody>, std::string> cases[] = {
        {std::make_unique<QueryServerTime_Req>(), R"({"cmd":1000,"body":{}})"},
        {std::make_unique<QueryRankList_Req>(),
         R"({"cmd":1001,"body":{"chart":"Rank1","begin":1,"count":10}})"},
        {std::make_unique<QueryRankList_Req>("Rank2", 11, 5),
         R"({"cmd":1001,"body":{"chart":"Rank2","begin":11,"count":5}})"},
        {std::make_unique<UpdateRankList_Req>(),
         R"({"cmd":1002,"body":{"chart":"Rank1","id":9999,"weight":1}})"},
        {std::make_unique<QueryPlayer_Req>(), R"({"cmd":1003,"body":{"chart":"Rank1","id":9999}})"},
        {std::make_unique<UpdatePlayer_Req>(),
         R"({"cmd":1004,"body":{"id":9999,"data":{"name":"Player","lev":100}}})"},
        {std::make_unique<UpdatePlayer_Req>(7, quoted),
         R"({"cmd":1004,"body":{"id":7,"data":{"name":"A \"quoted\" name","lev":100}}})"},
        {std::make_unique<UpdatePlayer_Req>(7, broken),
         "{\"cmd\":1004,\"body\":{\"id\":7,\"data\":{\"name\":\"bad "
         "\xef\xbf\xbd\xef\xbf\xbd\",\"lev\":100}}}"},
    };
    // One answer serves all the requests: it is decoded by its own cmd of 1004, so the log names
    // UpdatePlayer_Rsp even after a request with cmd 1000.
    answer = R"({"cmd":1004,"ret":0,"msg":""})";
    for (const auto& [req, expected] : cases) {
        SCOPED_TRACE(expected);
        // A new capture for each case, so that the wait below cannot end on the answer line of the
        // case before.
        engine::Log::Capture cap;
        req->Send();
        // Checked before a frame has run, so the line must be written inside Send. The same
        // expected text is later compared with the body the server received, so log and wire must
        // agree byte for byte.
        EXPECT_TRUE(
            cap.Contains(engine::LogLevel::Info, std::string("发送") + req->ClassName() + " " + expected));
        ASSERT_TRUE(RunUntilLogged(cap, "解析UpdatePlayer_Rsp"));
        EXPECT_EQ(LastBody(), expected);
    }
}

TEST_F(LeaderboardClientTest, TheAccessHeaderIsSentOnlyWhenSetAndNeverLogged) {
    answer = R"({"cmd":1000,"ret":0,"msg":"","body":{"timestamp":1700000000123}})";
    {
        engine::Log::Capture cap;
        QueryServerTime_Req().Send();
        ASSERT_TRUE(RunUntilLogged(cap, "解析QueryServerTime_Rsp"));
        EXPECT_EQ(LastClearance(), "<none>");
    }
    HttpUtil::config().clearance = "s3cret-value";
    engine::Log::Capture cap;
    QueryServerTime_Req().Send();
    ASSERT_TRUE(RunUntilLogged(cap, "解析QueryServerTime_Rsp"));
    EXPECT_EQ(LastClearance(), "s3cret-value");
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Info,
                             R"(解析QueryServerTime_Rsp {"body":{"timestamp":1700000000123}})"));
    // Searches for the start of the value, not the whole of it, so a shortened copy in the log
    // would be found too.
    EXPECT_FALSE(cap.Contains(engine::LogLevel::Info, "s3cret"));
    EXPECT_FALSE(cap.Contains(engine::LogLevel::Error, "s3cret"));
}

// One server reply and its expected trace: logged is the text to wait for, level the log level it
// must appear at.
struct AnswerCase {
    const char* name;
    int status;
    std::string answer;
    engine::LogLevel level;
    std::string logged;
};

TEST_F(LeaderboardClientTest, AnswersAreDecodedByCommandOrDropped) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error, "HtppError HTTP");
    const testsupport::ExpectLog expected2(engine::LogLevel::Warn,
                                           "HttpUtil dropped an answer that is not a response header");
    const testsupport::ExpectLog expected3(engine::LogLevel::Warn,
                                           "HttpUtil dropped a malformed QueryRankList_Rsp");
    const testsupport::ExpectLog expected4(engine::LogLevel::Warn,
                                           "HttpUtil dropped a malformed QueryPlayer_Rsp");
    const std::string big = [] {
        std::string s = R"({"cmd":1001,"ret":0,"msg":"","body":{"result":[)";
        // The loop includes kMaxEntries itself and so writes one entry too many: a limit of 3
        // would give four, "{},{},{},{}".
        for (size_t i = 0; i <= HttpUtil::kMaxEntries; ++i) s += (i ? ",{}" : "{}");
        return s + "]}}";
    }();
    // Each case sends the same rank list request, so the answer's cmd alone picks the decoder. The
    // second rank entry has no data and must come out with the defaults "Player" and 100, and the
    // nonzero ret of the one-player answer does not stop its decoding.
    const AnswerCase cases[] = {
        {"rank list", 200,
         R"({"cmd":1001,"ret":0,"msg":"ok","body":{"result":[{"rank":1,"id":5,"weight":30,"data":{"name":"甲","lev":3}},{"rank":2,"id":6,"weight":20}]}})",
         engine::LogLevel::Info,
         R"(解析QueryRankList_Rsp {"body":{"result":[{"rank":1,"id":5,"weight":30,"data":{"name":"甲","lev":3}},{"rank":2,"id":6,"weight":20,"data":{"name":"Player","lev":100}}]}})"},
        {"one player", 200, R"({"cmd":1003,"ret":3,"msg":"","body":{"result":{"rank":9,"id":1,"weight":2}}})",
         engine::LogLevel::Info, R"(解析QueryPlayer_Rsp {"body":{"result":{"rank":9,"id":1,"weight":2,)"},
        {"not found", 404, "", engine::LogLevel::Error, "HtppError "},
        {"unknown command", 200, R"({"cmd":4242,"ret":0,"msg":""})", engine::LogLevel::Info,
         "[4242_Rsp]未实现"},
        {"not JSON", 200, "<html>busy</html>", engine::LogLevel::Warn, "not a response header"},
        {"wrong header type", 200, R"({"cmd":"1001","ret":0})", engine::LogLevel::Warn,
         "not a response header"},
        {"wrong member type", 200, R"({"cmd":1001,"ret":0,"body":{"result":[{"rank":"first"}]}})",
         engine::LogLevel::Warn, "malformed QueryRankList_Rsp"},
        {"id out of range", 200, R"({"cmd":1003,"ret":0,"body":{"result":{"id":-1}}})",
         engine::LogLevel::Warn, "malformed QueryPlayer_Rsp"},
        {"oversized array", 200, big, engine::LogLevel::Warn, "malformed QueryRankList_Rsp"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        status = c.status;
        answer = c.answer;
        engine::Log::Capture cap;
        QueryRankList_Req().Send();
        ASSERT_TRUE(RunUntilLogged(cap, c.logged));
        EXPECT_TRUE(cap.Contains(c.level, c.logged));
        if (c.status != 200) {
            EXPECT_FALSE(cap.Contains(engine::LogLevel::Info, "收到"));
        }
    }
}

TEST_F(LeaderboardClientTest, AnAnswerIsLoggedAsOneBoundedLineWhateverItHolds) {
    // The line this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "HttpUtil dropped an answer that is not a response header");
    // A well-formed answer with 40 names of 60 KiB, about 2.3 MiB in all. It must be decoded and
    // yet logged as a short line.
    const std::string longNames = [] {
        std::string s = R"({"cmd":1001,"ret":0,"msg":"","body":{"result":[)";
        for (int i = 0; i < 40; ++i)
            s += std::string(i ? "," : "") + R"({"rank":1,"id":5,"weight":3,"data":{"name":")" +
                 std::string(60 * 1024, 'n') + R"(","lev":3}})";
        return s + "]}}";
    }();
    struct Case {
        const char* name;
        std::string answer;
        const char* logged;
    };
    // The first case is valid JSON followed by a line break and more text; the trailing text makes
    // the whole answer invalid, and the break must not start a log line of its own. The 5 MiB
    // answer is well formed and is expected to be dropped, unlike the 2.3 MiB one.
    const Case cases[] = {
        {"a forged line", "{\"cmd\":4242,\"ret\":0,\"msg\":\"\"}\n[error] FORGED LINE",
         "not a response header"},
        {"long names", longNames, "解析QueryRankList_Rsp"},
        {"larger than an answer may be",
         R"({"cmd":1000,"ret":0,"msg":")" + std::string(5 << 20, 'x') + R"("})", "not a response header"},
        {"nested a million levels", std::string(1000000, '[') + std::string(1000000, ']'),
         "not a response header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        engine::Log::Capture cap;
        QueryRankList_Req().Send();
        ASSERT_TRUE(RunUntilLogged(cap, c.logged));
        EXPECT_TRUE(cap.Contains(engine::LogLevel::Info, "收到"));
        EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0);
        for (const engine::LogLine& line : cap.lines()) {
            // Measured in bytes, with 100 allowed on top of the limit for the words around the
            // logged answer.
            EXPECT_LE(line.text.size(), HttpUtil::kMaxLoggedChars + 100) << line.text.substr(0, 100);
            EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text.substr(0, 100);
        }
    }
}

TEST_F(LeaderboardClientTest, WithoutAHostARequestFailsAtOnce) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error, "HtppError no leaderboard host is set");
    const testsupport::ExpectLog expected2(engine::LogLevel::Error,
                                           "HtppError the leaderboard host setting is not a plain host name");
    EXPECT_EQ(HttpUtil::Config{}.port, 50005);
    EXPECT_TRUE(HttpUtil::Config{}.host.empty());
    // An empty host, one with a path and query behind the name, and one with a user part before
    // it. The first gives the "no leaderboard host" error, the others the one about a plain host
    // name.
    const char* hosts[] = {"", "evil.example/path?x=", "user@host"};
    for (const char* host : hosts) {
        SCOPED_TRACE(host);
        HttpUtil::config().host = host;
        engine::Log::Capture cap;
        QueryServerTime_Req().Send();
        // Counted before the first frame, so the refusal must come from inside Send. The frames
        // that follow show that no answer turns up later.
        EXPECT_EQ(cap.Count(engine::LogLevel::Error), 1);
        for (int i = 0; i < 5; ++i) engine::Engine::Instance().RunFrame();
        EXPECT_FALSE(cap.Contains(engine::LogLevel::Info, "收到"));
    }
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(bodies.empty());
}

}  // namespace
