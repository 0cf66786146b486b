// The local crash report: a crash of the game writes a backtrace file into the persistent folder, and
// the process still dies of its own signal. Each crash runs in a child process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/services/Services.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace {

namespace fs = std::filesystem;
using Tamble::LocalCrashReport;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tamble_crash_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::Paths::SetPersistentDir(dir.string());
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Report() const {
        std::ifstream in(dir / LocalCrashReport::kFileName);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
};

[[noreturn]] void CrashWithTheHandler(int sig) {
    LocalCrashReport::handlerAllowed = true;
    LocalCrashReport report;
    report.EnableExceptionHandler();
    std::raise(sig);
    std::_Exit(3);  // not reached: the signal ends the process
}

TEST_F(CrashReportTest, ACrashWritesItsBacktraceAndStillEndsOnItsSignal) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers keep their own crash handlers";
    for (int sig : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(sig);
        fs::remove(dir / LocalCrashReport::kFileName);
        EXPECT_EXIT(CrashWithTheHandler(sig), ::testing::KilledBySignal(sig), "");
        const std::string report = Report();
        ASSERT_FALSE(report.empty()) << "no backtrace in " << dir;
        // One line per frame, naming the executable the frame lies in.
        EXPECT_NE(report.find("test_app_services"), std::string::npos) << report;
        EXPECT_GE(std::count(report.begin(), report.end(), '\n'), 3);
    }
}

// Each frame keeps a buffer the compiler cannot drop, so the recursion really spends the stack.
int Overflow(int depth) {
    volatile char frame[512];
    frame[depth % sizeof(frame)] = static_cast<char>(depth);
    return Overflow(depth + 1) + frame[0];
}

[[noreturn]] void OverflowTheStack(const std::string& logFolder) {
    engine::Log::Init(logFolder, false);
    engine::Log::Info("the last line before the overflow");
    LocalCrashReport::handlerAllowed = true;
    LocalCrashReport report;
    report.EnableExceptionHandler();
    std::_Exit(Overflow(0));
}

TEST_F(CrashReportTest, AStackOverflowLeavesAReportAndTheLogsLastLines) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers keep their own crash handlers";
    EXPECT_EXIT(OverflowTheStack(dir.string()), ::testing::KilledBySignal(SIGSEGV), "");
    const std::string report = Report();
    EXPECT_GE(std::count(report.begin(), report.end(), '\n'), 3) << "no backtrace in " << dir;
    std::ifstream in(dir / "tamble.log");
    std::stringstream log;
    log << in.rdbuf();
    // An info line is not flushed at once: only the crash handler can have written it.
    EXPECT_NE(log.str().find("the last line before the overflow"), std::string::npos) << log.str();
}

TEST_F(CrashReportTest, WithoutTheGamesPermissionNoHandlerIsInstalled) {
    // Tests and tools that link the game keep their own crash behaviour.
    LocalCrashReport::handlerAllowed = false;
    LocalCrashReport report;
    report.EnableExceptionHandler();
    EXPECT_FALSE(LocalCrashReport::handlerInstalled());
    EXPECT_EXIT(
        {
            std::raise(SIGSEGV);
            std::_Exit(3);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_FALSE(fs::exists(dir / LocalCrashReport::kFileName));
}

}  // namespace
