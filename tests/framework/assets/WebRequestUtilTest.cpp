/*
 * Checks WebRequestUtil against a real HTTP server on this machine and against files on disk.
 * Answers arrive in later frames, so each test starts its requests, runs frames until its
 * callbacks have reported, and only then looks at the results. The callbacks write into local
 * variables of the test, which must therefore outlive the requests.
 */
#include "AssetsFixture.h"
#include "framework/assets/WebRequestUtil.h"

namespace assets_test {
namespace {

using framework::WebRequestUtil;

class WebRequestUtilTest : public AssetsTest {};

TEST_F(WebRequestUtilTest, EveryRequestCallsBackOnceInALaterFrame) {
    httplib::Server server;
    // With one request per connection, the server's threads are not left waiting on idle
    // connections when it is stopped.
    server.set_keep_alive_max_count(1);
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("got " + req.body, "text/plain");
    });
    server.Get("/log",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    // Binding before the thread starts makes the port known here, and the system picks a free one.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    // Waits at most 500 * 2 ms, about one second, for the server to come up.
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::string base = "http://127.0.0.1:" + std::to_string(port);

    struct Got {
        int calls = 0;
        int64_t code = -1;
        std::string text, error;
    };
    Got post, missing, plain;
    // The returned callback holds a reference to the caller's Got, and it counts calls instead of
    // setting a flag so that a second call would show.
    auto record = [](Got& g) {
        return [&g](int64_t code, const std::string& text, const std::string& error) {
            ++g.calls;
            g.code = code;
            g.text = text;
            g.error = error;
        };
    };
    auto& web = WebRequestUtil::Instance();
    web.Request(base + "/echo", WebRequestUtil::ReqMethod::POST, record(post), "{\"a\":1}", 5);
    web.Request(base + "/none", WebRequestUtil::ReqMethod::GET, record(missing), "", 5);
    web.Request(base + "/log", WebRequestUtil::ReqMethod::NORAML, record(plain), "", 5);
    web.Request(base + "/log", WebRequestUtil::ReqMethod::GET, nullptr, "", 5);  // no callback
    // No callback may run inside Request itself.
    EXPECT_EQ(post.calls + missing.calls + plain.calls, 0);
    // The request without a callback may finish after the others; wait for it too, so the
    // pending count below is not a race with a loaded machine.
    bool ok = RunUntil([&] {
        return post.calls && missing.calls && plain.calls && engine::HttpClient::Instance().pending() == 0;
    });
    // A few more frames give a wrongly repeated callback the chance to show up in the counts.
    Frames(3);
    // The server stops before the assertion because a failed ASSERT returns at once, and
    // destroying a thread that was not joined ends the program.
    server.stop();
    t.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(post.calls, 1);
    EXPECT_EQ(post.code, 200);
    EXPECT_EQ(post.text, "got {\"a\":1}");
    EXPECT_TRUE(post.error.empty());
    EXPECT_EQ(missing.calls, 1);
    EXPECT_EQ(missing.code, 404);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_EQ(plain.text, "ok");
    EXPECT_EQ(engine::HttpClient::Instance().pending(), 0u);
}

TEST_F(WebRequestUtilTest, PlainFetchReadsLocalFilesAndReportsMissingOnes) {
    WriteFile(package() / "Android" / "ResVer.json", "{\"m_Version\":\"9\"}");
    // The starting text makes the later check for an empty error prove that the callback wrote it.
    std::string text, error = "unset", missingError;
    bool a = false, b = false;
    WebRequestUtil::Instance().WWW((package() / "Android" / "ResVer.json").string(),
                                   [&](const std::string& t, const std::string& e) {
                                       a = true;
                                       text = t;
                                       error = e;
                                   });
    WebRequestUtil::Instance().WWW((package() / "nothing.json").string(),
                                   [&](const std::string&, const std::string& e) {
                                       b = true;
                                       missingError = e;
                                   });
    ASSERT_TRUE(RunUntil([&] { return a && b; }));
    EXPECT_EQ(text, "{\"m_Version\":\"9\"}");
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_FALSE(missingError.empty());
}

}  // namespace
}  // namespace assets_test
