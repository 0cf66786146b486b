/*
 * Exercises HttpClient against endpoints the tests set up themselves: a small HTTP server on its
 * own thread, a socket that accepts connections but stays silent, a port nobody listens on, and
 * files on disk. Send starts a request, and the test then pumps the client until nothing is
 * pending or a time limit passes. Callbacks write into Outcome objects held by reference, so these
 * must stay where they are until their request has ended. The call counter in each Outcome is what
 * shows a lost or repeated callback.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/http/HttpClient.h"
#include "tests/support/LogRule.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

// A cpp-httplib server on 127.0.0.1 and an ephemeral port, stopped with the fixture.
class LocalServer {
public:
    LocalServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hi", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'x'), "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body + "|" + req.get_header_value("X-Test"), "text/plain");
        });
        server_.Get("/teapot", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        server_.set_keep_alive_max_count(1);  // stop() need not wait out a kept-alive connection
        // Binding happens here and not on the thread, so port_ is set and Url() is usable as soon
        // as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to 500 sleeps of 2 ms, about a second, so that tests do not race the thread
        // that starts the server.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~LocalServer() {
        // stop() makes listen_after_bind() return, which lets the join finish. The join has to
        // happen here, because destroying a joinable std::thread terminates the process.
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A socket that listens but never answers: connections wait until the client gives up.
class SilentPort {
public:
    SilentPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the system to pick a free one;
        // getsockname() below reads back the number it chose.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The kernel completes TCP handshakes for a listening socket even though accept() is never
        // called, so a client connects and then waits for a reply.
        listen(fd_, 4);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

HttpRequest Get(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    return r;
}

// Pumps until nothing is pending, bounded by wall time.
void PumpAll(HttpClient& c, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (c.pending() > 0 && std::chrono::steady_clock::now() < end) c.Pump(20);
    // Pumps at least once, even if nothing was pending at the start or the time ran out.
    c.Pump();
}

struct Outcome {
    int calls = 0;
    HttpResponse r;
};

// Counts the calls besides keeping the last response, so a second callback shows up even when it
// carries the same data.
HttpClient::Callback Record(Outcome& o) {
    return [&o](const HttpResponse& r) {
        ++o.calls;
        o.r = r;
    };
}

TEST(HttpClientTest, EveryKindOfEndCallsBackExactlyOnce) {
    LocalServer server;
    SilentPort silent;
    // A port that refuses: bind, read the number, close.
    int refusedPort;
    {
        // The destructor closes the socket at the end of this block, so the number stays known
        // while nobody listens on it.
        SilentPort p;
        refusedPort = p.port();
    }
    // A code of 0 stands for a request that ended without any HTTP status; ok means that the error
    // text is empty.
    struct Case {
        const char* what;
        HttpRequest request;
        int64_t code;
        bool ok;
        std::string body;
    };
    HttpRequest post = Get(server.Url("/echo"));
    post.method = HttpRequest::Method::Post;
    post.body = "payload";
    post.headers = {{"X-Test", "42"}};
    HttpRequest small = Get(server.Url("/big"));
    // The body has 100000 bytes against a limit of 1000. The status line has arrived by then, so
    // the case expects code 200 together with an error and an empty body, not a partial one.
    small.maxBytes = 1000;
    HttpRequest slow = Get("http://127.0.0.1:" + std::to_string(silent.port()) + "/x");
    slow.timeoutSeconds = 1;
    // No whole-request limit (as for bundle downloads): the stall limit ends it.
    HttpRequest stalled = Get("http://127.0.0.1:" + std::to_string(silent.port()) + "/y");
    stalled.timeoutSeconds = 0;
    stalled.stallSeconds = 2;
    std::vector<Case> cases = {
        {"success", Get(server.Url("/hello")), 200, true, "hi"},
        {"post with body and header", post, 200, true, "payload|42"},
        {"not found", Get(server.Url("/nothing")), 404, false, ""},
        {"server error", Get(server.Url("/teapot")), 500, false, "broken"},
        {"refused", Get("http://127.0.0.1:" + std::to_string(refusedPort) + "/"), 0, false, ""},
        {"too large", small, 200, false, ""},
        {"time-out", slow, 0, false, ""},
        {"unsupported scheme", Get("gopher://127.0.0.1/"), 0, false, ""},
        {"stalled", stalled, 0, false, ""},
    };
    HttpClient client;
    // Sized once before any Send, because Record keeps references to the elements and a growing
    // vector would move them.
    std::vector<Outcome> outcomes(cases.size());
    auto start = std::chrono::steady_clock::now();
    // All started in the same frame.
    for (size_t i = 0; i < cases.size(); ++i) client.Send(cases[i].request, Record(outcomes[i]));
    PumpAll(client);
    // The slowest case ends at its 2 second stall limit, so 5 seconds leaves slack. It is also
    // below PumpAll's 10 seconds, so a request that never ends fails here too.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto& o = outcomes[i];
        EXPECT_EQ(o.calls, 1) << c.what;
        EXPECT_EQ(o.r.code, c.code) << c.what;
        // A 404 or 500 counts as an error although a response came back, and its body is still
        // delivered, as "broken" shows.
        EXPECT_EQ(o.r.error.empty(), c.ok) << c.what << ": " << o.r.error;
        EXPECT_EQ(o.r.body, c.body) << c.what;
    }
    // Index 6 is the "time-out" row; a case inserted above it shifts this number.
    EXPECT_NE(outcomes[6].r.error.find("timed out"), std::string::npos) << outcomes[6].r.error;
    // Nothing calls back twice on later pumps.
    client.Pump();
    for (const auto& o : outcomes) EXPECT_EQ(o.calls, 1);
}

TEST(HttpClientTest, ReadsLocalFilesByUrlAndPath) {
    // The directory name contains a space on purpose, so that the file URL below needs escaping.
    auto dir = std::filesystem::path(TAMBLE_BINARY_DIR) / "test-tmp" / "http files";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "ResVer.json") << R"({"m_Version":"1"})"; }
    HttpClient client;
    Outcome byPath, byUrl, missing;
    client.Send(Get((dir / "ResVer.json").string()), Record(byPath));
    std::string url = "file://" + (dir / "ResVer.json").string();
    // Turns "http files" into "http%20files"; the client has to decode it again to find the file.
    url.replace(url.find(' '), 1, "%20");
    client.Send(Get(url), Record(byUrl));
    client.Send(Get((dir / "absent.json").string()), Record(missing));
    PumpAll(client);
    EXPECT_EQ(byPath.r.body, R"({"m_Version":"1"})");
    EXPECT_TRUE(byPath.r.error.empty()) << byPath.r.error;
    // A file that was read reports 200, so callers can treat it like a successful HTTP reply.
    EXPECT_EQ(byPath.r.code, 200);
    EXPECT_TRUE(byUrl.r.error.empty()) << byUrl.r.error;
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.r.error.empty());
}

TEST(HttpClientTest, AThrowingCallbackDoesNotCostOthersTheirs) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "HTTP callback failed: boom");
    LocalServer server;
    HttpClient client;
    Outcome after;
    // If the exception escaped from Pump, it would leave PumpAll as well and the second request
    // would never be checked.
    client.Send(Get(server.Url("/hello")), [](const HttpResponse&) { throw std::runtime_error("boom"); });
    client.Send(Get(server.Url("/hello")), Record(after));
    PumpAll(client);
    EXPECT_EQ(after.calls, 1);
}

TEST(HttpClientTest, CallbackMayStartAnotherRequest) {
    LocalServer server;
    HttpClient client;
    Outcome second;
    int first = 0;
    client.Send(Get(server.Url("/hello")), [&](const HttpResponse&) {
        ++first;
        // Send runs here from inside Pump. The new request has to show up in pending(), or PumpAll
        // would stop without waiting for it.
        client.Send(Get(server.Url("/hello")), Record(second));
    });
    PumpAll(client);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.r.body, "hi");
}

}  // namespace
