/*
 * Builds bundles, version lists and an HTTP server inside the test process and steps the engine by
 * hand, so that asynchronous asset calls can be awaited. A BundleSpec is turned into bytes, the
 * entry is derived from those bytes, and the entries become a version list; the same helpers fill
 * the package on disk and the server. Requests are answered on the server's threads, while the
 * engine advances only when a test runs frames. SetUp prepares empty folders, then a test writes
 * its package and calls Init before it loads or updates.
 */
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Bundle.h"
#include "engine/assets/Hash.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/http/HttpClient.h"
#include "framework/assets/ABMgr.h"
#include "framework/assets/BundleInfoMgr.h"

namespace assets_test {

namespace fs = std::filesystem;
using framework::ABMgr;
using framework::BundleInfo;
using framework::BundleInfoMgr;

// Creates parent folders because bundle names such as ui/home contain a slash. Binary mode keeps
// the bytes as hashed, and the temporary stream is closed when the statement ends, so the file is
// complete on return.
inline void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One bundle of a test package: its text assets and dependencies.
struct BundleSpec {
    using Texts = std::vector<std::pair<std::string, std::string>>;
    // Not explicit, so tests can pass a braced list: {"extra/far", {{"Far", "x"}}, {}, 2} is one
    // text, no dependencies, level 2.
    BundleSpec(std::string name_, Texts texts_ = {}, std::vector<std::string> dependencies_ = {},
               int packageLev_ = 0, Texts levels_ = {})
        : name(std::move(name_)),
          texts(std::move(texts_)),
          dependencies(std::move(dependencies_)),
          packageLev(packageLev_),
          levels(std::move(levels_)) {}

    std::string name;
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::string> dependencies;
    int packageLev = 0;
    std::vector<std::pair<std::string, std::string>> levels;  // level name, scene JSON
};

// The package level is not written into the bundle, so specs that differ only in level have the
// same bytes and hash. The result of Finish is dereferenced unchecked, so the spec must be one the
// writer accepts.
inline std::string BuildBundle(const BundleSpec& b) {
    engine::BundleWriter w(b.name);
    for (const auto& d : b.dependencies) w.AddDependency(d);
    for (const auto& [n, t] : b.texts) w.AddAsset(n, engine::AssetType::Text, t);
    for (const auto& [n, j] : b.levels) w.AddAsset(n, engine::AssetType::Level, j);
    return *w.Finish(nullptr);
}

// Size and hash come from the bytes, the rest from the spec, so pass the bytes that were built
// from this same spec.
inline BundleInfo InfoOf(const BundleSpec& b, const std::string& bytes) {
    BundleInfo i;
    i.name = b.name;
    i.size = static_cast<int64_t>(bytes.size());
    i.hash = engine::BundleHash(bytes);
    i.packageLev = b.packageLev;
    i.dependencies = b.dependencies;
    return i;
}

// An entry with no bundle behind it, for tests that need only a line in a list; the size is
// arbitrary.
inline BundleInfo Entry(const std::string& name, const std::string& hash, int lev = 0) {
    BundleInfo i;
    i.name = name;
    i.hash = hash;
    i.size = 10;
    i.packageLev = lev;
    return i;
}

// Goes through the serializer of BundleInfoMgr, so the lists in tests follow the format the code
// itself writes.
inline std::string ListJson(const std::vector<BundleInfo>& infos, const std::string& version = "1.0.0",
                            int lev = 0) {
    BundleInfoMgr m;
    m.m_Version = version;
    m.m_CurPackageLev = lev;
    m.SetInfoList(infos);
    return m.ToJson();
}

// cpp-httplib server on 127.0.0.1 and an ephemeral port serving a map of paths; every request is
// recorded. Stopped by its destructor.
class FileServer {
public:
    FileServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's threads while the test adds files and reads the
            // requests.
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the lookup, so requests that end in a 404 are counted too.
            requests_.push_back(req.path);
            // A stream takes precedence over a file stored under the same path.
            if (auto stream = streams_.find(req.path); stream != streams_.end()) {
                // Copied because the provider below runs after this handler has returned and
                // released the lock.
                StreamSpec spec = stream->second;
                res.set_chunked_content_provider("application/octet-stream",
                                                 [this, spec](size_t, httplib::DataSink& sink) {
                                                     // Returning false ends the answer. Without this
                                                     // check an endless stream could keep its thread busy
                                                     // and hold up the destructor.
                                                     if (stopping_) return false;
                                                     std::this_thread::sleep_for(spec.interval);
                                                     std::string chunk(spec.chunkBytes, 'z');
                                                     // Fails once the client has closed the connection,
                                                     // which ends the stream from that side.
                                                     if (!sink.write(chunk.data(), chunk.size()))
                                                         return false;
                                                     streamed_ += static_cast<int64_t>(chunk.size());
                                                     return true;
                                                 });
                return;
            }
            auto it = files_.find(req.path);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        // One request per connection, so stopping never waits out a keep-alive.
        server_.set_keep_alive_max_count(1);
        // Binding happens before the thread starts, so the port is known as soon as the
        // constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits for the listener for at most about 500 * 2 ms = 1 s.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~FileServer() {
        // Set before stop so that running streams end and the join below can finish.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    // Replaces the bytes of an existing path, which lets a test repair a file between two starts.
    void Put(const std::string& path, std::string bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[path] = std::move(bytes);
    }
    // Answers `path` with an endless stream of `chunkBytes` every `interval`.
    void Stream(const std::string& path, size_t chunkBytes, std::chrono::milliseconds interval) {
        std::lock_guard<std::mutex> lock(mutex_);
        streams_[path] = {chunkBytes, interval};
    }
    // Bytes the streams have handed to the connection so far.
    int64_t Streamed() const { return streamed_; }
    // Returns a copy, so the caller can go through it while further requests arrive.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // Compares the whole path, with /res/1.0.0/Android/ in front of the bundle name.
    int Count(const std::string& path) {
        int n = 0;
        for (const auto& r : Requests()) n += r == path;
        return n;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/res/1.0.0"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards files_, streams_ and requests_.
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    struct StreamSpec {
        size_t chunkBytes = 0;
        std::chrono::milliseconds interval{0};
    };
    std::map<std::string, StreamSpec> streams_;
    // Atomic, like streamed_, because the stream provider uses both without taking the mutex.
    std::atomic<bool> stopping_{false};
    std::atomic<int64_t> streamed_{0};
    std::vector<std::string> requests_;
};

// A clean engine and fresh package, persistent and server folders per test.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops the state of the previous test before its folders are touched.
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        // The folder carries the name of the test but not of its suite.
        root_ = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "framework-assets" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left; TearDown does not delete the files, so they can be
        // looked at after a failure.
        fs::remove_all(root_);
        fs::create_directories(package() / "Android");
        fs::create_directories(persistent());
        // The same version that ListJson writes by default and that the server paths contain.
        ABMgr::SetApplicationVersion("1.0.0");
    }
    // Runs before the members of a derived fixture are destroyed, so a server held there is still
    // up during the reset.
    void TearDown() override { engine::Engine::Instance().Reset(); }

    fs::path package() const { return root_ / "package"; }
    fs::path persistent() const { return root_ / "persistent"; }

    // Writes the bundles and the packaged ResVer.json; returns their entries.
    std::vector<BundleInfo> WritePackage(const std::vector<BundleSpec>& bundles, int lev = 0) {
        std::vector<BundleInfo> infos;
        for (const auto& b : bundles) {
            std::string bytes = BuildBundle(b);
            // The file lies under its bundle name, so ui/home ends up in a subfolder.
            WriteFile(package() / "Android" / b.name, bytes);
            infos.push_back(InfoOf(b, bytes));
        }
        WriteFile(package() / "Android" / "ResVer.json", ListJson(infos, "1.0.0", lev));
        return infos;
    }

    // Runs frames until `done` or a bound of frames and wall time; HTTP needs real time to pass.
    template <class Pred>
    bool RunUntil(Pred done, int maxFrames = 100000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < maxFrames && !done() && std::chrono::steady_clock::now() < end; ++i) {
            engine::Engine::Instance().RunFrame();
            // Without the pause a loop waiting for HTTP could use up its frames before the answer
            // arrives. With it, 2000 frames with requests pending last at least 2 s.
            if (engine::HttpClient::Instance().pending() > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // Asked once more, so a condition met by the last frame still counts.
        return done();
    }
    // Loads a text asset and waits for it: its text, "null" for a failed load, "" when nothing came.
    std::string LoadText(const std::string& bundle, const std::string& asset, int maxFrames = 100000) {
        // Empty means not answered yet, so the assets loaded here need a text that is not empty;
        // an empty one would be waited for up to the limit.
        std::string text;
        ABMgr::LoadAssetAsync<engine::TextAsset>(
            bundle, asset, [&](std::shared_ptr<engine::TextAsset> a) { text = a ? a->text() : "null"; },
            true);
        RunUntil([&] { return !text.empty(); }, maxFrames);
        return text;
    }
    // Runs a fixed number of frames without pausing, for checks that nothing more happens.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }

    // Init with the given server (empty = none); returns the error code.
    int Init(const std::string& server, bool onlyLocal = false,
             ABMgr::AssetBundleLoadType mode = ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload,
             int cnt = 10) {
        // -1 marks that no callback has come yet. It is also what a timeout returns, so a caller's
        // check for 0 fails as well.
        int code = -1;
        ABMgr::Init(
            "Android", package().string(), persistent().string(), [&code](int c) { code = c; }, onlyLocal,
            server, mode, ABMgr::ResVerSavePath::StreamingAssets, cnt, 5);
        EXPECT_TRUE(RunUntil([&] { return code != -1; })) << "Init never called back";
        return code;
    }

    fs::path root_;
};

}  // namespace assets_test
