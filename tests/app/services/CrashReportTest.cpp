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
