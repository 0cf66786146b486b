/*
 * Checks the time manager bridge, the Debug2 log and its server requests, and a few PlatformUtil
 * facts against a real engine. Tests step the engine themselves with RunFrame, so what a frame
 * changes can be checked before and after it. Time scale, callbacks, server address and log index
 * are shared statics, so the fixture resets the engine and restores time settings around each
 * test, and tests set the clock or index they depend on.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/Debug2.h"
#include "app/PlatformUtil.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/http/HttpPump.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/TimeManagerBase.h"
#include "monsters/TimeManager.h"
#include "tests/support/LogRule.h"

using namespace engine;
using namespace Tamble;

namespace {

class AppCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().Reset();
        Time::SetTimeScale(1.f);
        Time::SetFixedDeltaTime(0.02f);
    }
    void TearDown() override {
        // A test's handler captures that test's local variables by reference, and those are gone
        // by now; a handler left registered would write into a dead vector at the next error.
        Debug2::onErrorLine.RemoveOwner(this);
        Debug2::logServerUrl.clear();
        Engine::Instance().Reset();
        Time::SetTimeScale(1.f);
        Time::SetFixedDeltaTime(0.02f);
    }
};

// The installed manager is a component: once it is destroyed the bridge falls back to the engine
// instead of calling into freed memory.
TEST_F(AppCoreTest, ADestroyedTimeManagerIsNoLongerInstalled) {
    TimeManager* tm = TimeManager::Instance();
    framework::TimeManagerBase::SetManager(tm);
    EXPECT_EQ(framework::TimeManagerBase::manager(), tm);
    Destroy(tm->gameObject());
    // The manager is checked only after a whole frame, which gives the destruction time to
    // complete.
    Engine::Instance().RunFrame();
    EXPECT_EQ(framework::TimeManagerBase::manager(), nullptr);
    framework::TimeManagerBase::SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f) << "the engine's scale is set at once";
    // The fixed step follows the scale: 0.02 s from SetUp times 0.5 gives 0.01 s.
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
}

TEST_F(AppCoreTest, TheTimeManagerPushesItsScaleAndFixedStepOnlyAfterLateUpdate) {
    TimeManager* tm = TimeManager::Instance();
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(tm->gameObject()->name, "TimeManager");
    framework::TimeManagerBase::SetManager(tm);
    Engine::Instance().RunFrame();  // Start

    framework::TimeManagerBase::SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(tm->timeScale, 0.5f);
    // With a manager installed the bridge only hands it the value; the engine keeps scale 1 and
    // step 0.02 until the next frame has run.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f) << "stored only";
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    Engine::Instance().RunFrame();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);

    tm->SetTimeScale(0.f);
    Engine::Instance().RunFrame();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.f);
    // Sampled after the frame that applied scale 0, so the next frame is paused from start to end
    // and must leave the value unchanged.
    const float fixedTime = Time::fixedTime();
    Engine::Instance().RunFrame();
    EXPECT_FLOAT_EQ(Time::fixedTime(), fixedTime) << "no fixed step while paused";
}

TEST_F(AppCoreTest, Debug2PrefixesLevelsAndCopiesErrorsToTheDeveloperLog) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Warn, "WAR:");
    const testsupport::ExpectLog expected2(engine::LogLevel::Error, "ERR:");
    std::vector<std::string> page;
    Debug2::onErrorLine.Add(this, "page", [&](const std::string& s) { page.push_back(s); });
    GameObject* go = GameObject::Create("Hero");
    // Capturing starts once the handler and the object exist, so the count of three covers just
    // the Debug2 calls below.
    Log::Capture cap;
    Debug2::Log("hello");
    Debug2::LogWarning("careful", go);
    Debug2::LogError("broken");
    ASSERT_EQ(cap.lines().size(), 3u);
    EXPECT_EQ(cap.lines()[0].level, LogLevel::Info);
    EXPECT_EQ(cap.lines()[0].text, "LOG:hello");
    EXPECT_EQ(cap.lines()[1].level, LogLevel::Warn);
    // Passing an object appends its hierarchy path in brackets; without one, as in the other two
    // calls, the text ends with the message.
    EXPECT_EQ(cap.lines()[1].text, "WAR:careful [/Hero]");
    EXPECT_EQ(cap.lines()[2].level, LogLevel::Error);
    EXPECT_EQ(cap.lines()[2].text, "ERR:broken");
    EXPECT_EQ(page, (std::vector<std::string>{"broken"})) << "without prefix, errors only";
}

TEST_F(AppCoreTest, LogServerLinesAreNumberedFromTheLocalTimeAndLabelled) {
    Time::SetNow({2021, 3, 7, 9, 5, 3});
    Debug2::logIdx = 0;
    // From index 0 the first call seeds itself from the clock: 09:05:03 on 7 March 2021, counted
    // as if it were UTC, is 1615107903 seconds after 1970. The second call just adds one.
    EXPECT_EQ(Debug2::LogIdx(), 1615107903);
    EXPECT_EQ(Debug2::LogIdx(), 1615107904);
    framework::ABMgr::SetApplicationVersion("1.2.3");
    Debug2::logServerUrl = "http://dev.example";
    // The message and tag are percent-encoded, so the & inside the text becomes %26 and cannot
    // start a new parameter. An empty second argument gives the tag Handheld; a given one, such as
    // Editor below, replaces it.
    EXPECT_EQ(
        Debug2::LogServerUrl("a b&c", "", 7),
        "http://dev.example/ZentrikTools/Log/log.php?log=a%20b%26c&app_id=Tamble&tag=Handheld%281.2.3%29"
        "&type=1&idx=7");
    EXPECT_NE(Debug2::LogServerUrl("x", "Editor", 1).find("tag=Editor%281.2.3%29"), std::string::npos);
}

TEST_F(AppCoreTest, LogServerSendsOneGetToTheConfiguredServer) {
    httplib::Server server;
    std::mutex m;
    std::vector<std::string> seen;
    server.Get("/ZentrikTools/Log/log.php", [&](const httplib::Request& req, httplib::Response& res) {
        // The handler runs on a server thread while the test polls the same vector, so both sides
        // take the mutex.
        std::lock_guard<std::mutex> lock(m);
        seen.push_back(req.get_param_value("log") + "|" + req.get_param_value("idx") + "|" +
                       req.get_param_value("type"));
        res.set_content("ok", "text/plain");
    });
    server.set_keep_alive_max_count(1);  // stop() need not wait out a kept-alive connection
    // Binding before the thread starts makes the port known for the URL, and lets the assertion
    // below return early while there is no thread to join.
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    AttachHttpToEngine();
    Debug2::logServerUrl = "http://127.0.0.1:" + std::to_string(port);
    // A nonzero index is simply advanced, so the request carries 42 and does not depend on the
    // clock.
    Debug2::logIdx = 41;
    Debug2::LogServer("crash in room 3", "", true);
    for (int i = 0; i < 2000; ++i) {  // up to 10 s of real time on a loaded machine
        Engine::Instance().RunFrame();
        {
            // The inner block releases the lock before the sleep, so the handler is not kept
            // waiting.
            std::lock_guard<std::mutex> lock(m);
            if (!seen.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.stop();
    // Joined before the fatal assertion below: returning with a joinable thread would end the
    // process through std::terminate. After the join the vector can also be read without the lock.
    serving.join();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "crash in room 3|42|1");
}

TEST_F(AppCoreTest, PlatformFactsAndTime) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "note");
    Time::SetNow({2021, 3, 7, 9, 5, 3});
    EXPECT_EQ(PlatformUtil::CurTime(), "2021-03-07 09:05:03");
    Engine::Instance().RunFrame();
    Engine::Instance().RunFrame();
    Engine::Instance().RunFrame();
    Engine::Instance().RunFrame();
    Engine::Instance().RunFrame();
    // The clock was set with no milliseconds, so five frames making 125 ms means 25 ms of virtual
    // time per frame.
    EXPECT_EQ(Time::Now().millisecond, 125) << "the clock goes on with virtual time";
    EXPECT_EQ(PlatformUtil::CurPlatform, PlatformUtil::Platform::Android);
    EXPECT_EQ(PlatformUtil::GetStreamingAssetsPath(0), PlatformUtil::GetStreamingAssetsPath(4));
    Log::Capture cap;
    // Comes out at warning level, hence the expected warning declared at the top of the test.
    PlatformUtil::Log("note");
    EXPECT_TRUE(cap.Contains(LogLevel::Warn, "note"));
}

}  // namespace
