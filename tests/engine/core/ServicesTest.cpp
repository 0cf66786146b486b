/*
 * Exercises the engine's small services: preferences, file helpers, command line, dates, random
 * numbers, address opening and device facts. Tests that touch the disk share a fixture that points
 * the persistent folder at a fresh temporary one and makes the preferences forget what they hold
 * in memory. Many of the others run a table of cases through one loop, so a new case is usually
 * one more row. Preferences, random numbers and the log are process-wide state, so a test has to
 * reload, seed or start its capture before the call it checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/CommandLine.h"
#include "engine/core/DeviceInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "tests/support/LogRule.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own. The process id keeps parallel runs apart and the test name
// keeps tests of one run apart. The suites below are aliases of this class, so a change here
// reaches the preferences, file and device tests alike.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tamble_core_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder of the same name, so it is
        // emptied before use.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The folder must be set before the reload, because preferences are read from prefs.json
        // inside it.
        Paths::SetPersistentDir(dir.string());
        Prefs::Reload();
    }
    void TearDown() override {
        // Drops the values still in memory, so the next test cannot see keys this one set without
        // saving.
        Prefs::Reload();
        fs::remove_all(dir);
    }
    fs::path dir;
};

using PrefsTest = TempDir;

TEST_F(PrefsTest, ValuesSurviveSaveAndReloadWithTypesKept) {
    Prefs::SetInt("TEST_RES_UPDATE_CNT", 3);
    Prefs::SetFloat("volume", 0.25f);
    Prefs::SetString("TEST_RES_UPDATE_URL", "http://x/y");
    // The string goes in first under the same key, so the read after the reload shows that the
    // refused float left the old value and its type alone.
    Prefs::SetString("nan", "kept");
    Prefs::SetFloat("nan", std::nanf(""));  // refused: JSON cannot hold it
    ASSERT_TRUE(Prefs::Save());
    // Forgets the values in memory, so the reads below can only be answered from the saved file.
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("TEST_RES_UPDATE_CNT"), 3);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.25f);
    EXPECT_EQ(Prefs::GetString("TEST_RES_UPDATE_URL"), "http://x/y");
    EXPECT_EQ(Prefs::GetString("nan"), "kept");
    EXPECT_EQ(Prefs::GetInt("volume", -1), -1) << "a float is not read as an int";
    EXPECT_EQ(Prefs::GetString("missing", "dflt"), "dflt");
    Prefs::DeleteKey("volume");
    EXPECT_FALSE(Prefs::HasKey("volume"));
    // A deletion has to reach the file too: without this save, the reload would bring the old
    // volume back.
    ASSERT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("volume"));
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "no temporary left behind";
}

TEST_F(PrefsTest, ABrokenFileStartsEmptyAndIsKeptAside) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Preferences file unreadable, starting empty");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next access. No reload is needed here: after the one in SetUp, the file is not read until a
    // preference is first asked for.
    std::ofstream(dir / "prefs.json") << "{\"a\": 1,,,";
    // The capture must exist before HasKey, since that call triggers the load and with it the
    // error line.
    Log::Capture cap;
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_TRUE(fs::exists(dir / "prefs.json.bad"));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "unreadable"));
    // A broken file must not block later use: new values can be set, saved and read back as usual.
    Prefs::SetInt("b", 2);
    EXPECT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("b"), 2);
}

using FileUtilTest = TempDir;

TEST_F(FileUtilTest, AtomicWriteReplacesWholeFilesAndReadsBack) {
    // The folder "sub" does not exist yet, so the write has to create missing parent folders
    // itself.
    std::string path = (dir / "sub" / "save.bin").string();
    // The length is given because the literal holds a zero byte; without it the string would end
    // after "a" and the test would not cover binary content.
    std::string bytes("a\0b", 3);
    ASSERT_TRUE(FileUtil::WriteFileAtomic(path, bytes));
    EXPECT_EQ(FileUtil::ReadFile(path), bytes);
    ASSERT_TRUE(FileUtil::WriteFileAtomic(path, "second"));
    EXPECT_EQ(FileUtil::ReadFile(path), "second");
    EXPECT_FALSE(FileUtil::ReadFile((dir / "absent").string()));
    EXPECT_FALSE(FileUtil::ReadFile(dir.string())) << "a folder is not a file";
    // A target that cannot be replaced (a folder) fails and leaves it as it was.
    fs::create_directories(dir / "taken");
    EXPECT_FALSE(FileUtil::WriteFileAtomic((dir / "taken").string(), "x"));
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
}

// A name is judged by where it ends up, not by whether it contains dots: "a/../b" comes out as "b"
// and is accepted, while "a/../../x" climbs one level too far. Names that resolve to the base
// folder itself, such as "", "." and "a/..", are refused as well, so a result always lies below
// the base.
TEST(FileUtilSafeJoin, KeepsOutsideNamesInsideTheirFolder) {
    struct Case {
        const char* rel;
        bool ok;
    };
    for (Case c : {Case{"a/b.txt", true}, Case{"./a", true}, Case{"a/../b", true}, Case{"../x", false},
                   Case{"a/../../x", false}, Case{"/etc/passwd", false}, Case{"", false}, Case{".", false},
                   Case{"a/..", false}}) {
        auto r = FileUtil::SafeJoin("/base", c.rel);
        EXPECT_EQ(r.has_value(), c.ok) << c.rel;
        if (r) {
            // The slash after "base" matters: a bare "/base" prefix would also match a sibling
            // folder such as "/basement".
            EXPECT_EQ(r->rfind("/base/", 0), 0u) << *r;
        }
    }
}

TEST(CommandLineTest, ParsesTheOptionsAndRefusesUnknownOnes) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        // Text the error must contain, here the option at fault. It is not looked at when ok is
        // true.
        const char* errorPart;
    };
    // Headless together with a screenshot is listed in both orders, so the conflict has to be
    // found whichever option comes first.
    std::vector<Case> cases = {
        {{"--headless", "--frames", "10"}, true, ""},
        {{"--frames=5", "--data-dir", "/tmp/d", "--package-dir=/p", "--seed-engine-random", "42",
          "--screenshot", "s.png"},
         true,
         ""},
        {{"--bogus"}, false, "--bogus"},
        {{"--frames"}, false, "--frames"},
        {{"--frames", "ten"}, false, "--frames"},
        {{"--frames", "-3"}, false, "--frames"},
        {{"--seed-engine-random", "1x"}, false, "--seed-engine-random"},
        {{"--data-dir"}, false, "--data-dir"},
        {{"--headless", "--screenshot", "s.png"}, false, "--headless"},
        {{"--screenshot=s.png", "--headless"}, false, "--headless"},
        {{"--dev", "--ui-preview", "UIKitPreview"}, true, ""},
        {{"--ui-preview=UIKitPreview"}, false, "--dev"},  // a developer facility never runs without it
        {{"--dev", "--ui-preview"}, false, "--ui-preview"},
        // A switch with a value is refused rather than read as the bare switch.
        {{"--dev=false"}, false, "--dev"},
        {{"--headless=no"}, false, "--headless"},
        {{"--help=1"}, false, "--help"},
        {{"--dev="}, false, "--dev"},
    };
    for (auto& c : cases) {
        // Parse expects the program name in front, as main receives it, and does not treat it as
        // an option.
        std::vector<const char*> argv = {"tamble"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine cl = CommandLine::Parse(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(cl.ok, c.ok) << c.args.front();
        if (!c.ok) {
            EXPECT_NE(cl.error.find(c.errorPart), std::string::npos) << cl.error;
        }
    }
    const char* full[] = {"tamble", "--frames=5",       "--data-dir",
                          "/tmp/d", "--package-dir=/p", "--seed-engine-random",
                          "42",     "--screenshot",     "s.png"};
    // The count is written by hand and must match the array: nine entries, with "--frames=5" as
    // one and "--data-dir" "/tmp/d" as two. Both spellings of an option with a value are mixed on
    // purpose.
    CommandLine cl = CommandLine::Parse(9, full);
    EXPECT_FALSE(cl.options.headless) << "a window unless --headless";
    EXPECT_EQ(cl.options.frames, 5);
    EXPECT_EQ(cl.options.dataDir, "/tmp/d");
    EXPECT_EQ(cl.options.packageDir, "/p");
    EXPECT_EQ(cl.options.seedEngineRandom, 42u);
    EXPECT_EQ(cl.options.screenshot, "s.png");
    EXPECT_FALSE(cl.options.dev);
    const char* dev[] = {"tamble", "--dev", "--ui-preview", "UIKitPreview"};
    CommandLine devCl = CommandLine::Parse(4, dev);
    EXPECT_TRUE(devCl.options.dev);
    EXPECT_EQ(devCl.uiPreview, "UIKitPreview");
    const char* help[] = {"tamble", "--help"};
    EXPECT_TRUE(CommandLine::Parse(2, help).help);
}

// Each row is checked in both directions and as text, with no time zone applied. The leap day row
// ends one second before 1 March 2000, which is 11017 days of 86400 seconds, or 951868800. The
// last row needs division that rounds down: -1 belongs to day -1 at second 86399, while rounding
// towards zero would put it on 1 January 1970.
TEST(DateTimeTest, SecondsSinceEpochRoundTripsAndFormats) {
    struct Case {
        DateTime d;
        std::int64_t seconds;
        const char* text;
    };
    for (Case c : {Case{{1970, 1, 1, 0, 0, 0}, 0, "1970-01-01 00:00:00"},
                   Case{{2021, 3, 7, 9, 5, 3}, 1615107903, "2021-03-07 09:05:03"},
                   Case{{2000, 2, 29, 23, 59, 59}, 951868799, "2000-02-29 23:59:59"},
                   Case{{1969, 12, 31, 23, 59, 59}, -1, "1969-12-31 23:59:59"}}) {
        EXPECT_EQ(c.d.SecondsSinceEpoch(), c.seconds) << c.text;
        EXPECT_EQ(DateTime::FromSecondsSinceEpoch(c.seconds), c.d) << c.text;
        EXPECT_EQ(c.d.ToString(), c.text);
    }
}

TEST(RandomTest, SeedingRepeatsTheSequenceAndBoundsHold) {
    Random::Seed(7);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(Random::Range(0, 10));
    Random::Seed(7);
    // Equal results depend on nothing else drawing from the shared generator between the seeding
    // and the end of the loop.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 10), first[i]);
    bool sawMin = false, sawMax = false;
    // Five values are possible, -2 to 2, so 2000 draws are ample to meet both ends. The seed set
    // above makes the run repeatable.
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3) << "the int upper bound is exclusive";
        sawMin |= v == -2;
        sawMax |= v == 2;
        float f = Random::value();
        ASSERT_GE(f, 0.f);
        // The float range, unlike the int one, may include its upper bound.
        ASSERT_LE(f, 1.f);
    }
    EXPECT_TRUE(sawMin && sawMax);
    // An empty range gives its lower bound instead of failing.
    EXPECT_EQ(Random::Range(5, 5), 5);
    // The width of this range is 4294967295, which does not fit in an int, so Range must not
    // compute it in one.
    EXPECT_EQ(Random::Range(INT32_MIN, INT32_MAX) < INT32_MAX, true);
}

}  // namespace

namespace {

// Addresses from settings files reach the desktop's opener only when they are plain http(s).
TEST(OpenURLTest, OnlyPlainWebAddressesAreOpenable) {
    // An escaped space (%20) passes where a raw one does not, and a scheme with no host after it
    // is refused. The last row is 2124 characters long and fails on length alone.
    const std::pair<std::string, bool> cases[] = {
        {"https://example.invalid/tamble/privacy.html", true},
        {"http://example.invalid/p?a=1&b=%20", true},
        {"HTTPS://example.invalid/", false},  // scheme compared as written: nothing else is passed on
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://", false},
        {"https://example.invalid/a b", false},
        {"https://example.invalid/\n--new-window", false},
        {"https://example.invalid/\"; rm -rf ~", false},
        {"https://example.invalid/`id`", false},
        {"", false},
        {"https://example.invalid/" + std::string(2100, 'a'), false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(Engine::IsOpenableURL(url), ok) << url;
}

// Both calls return false, for different reasons: the first address is acceptable but there is no
// window, which is logged as Info, and the second is refused with a warning. The count of one
// warning keeps the two apart.
TEST(OpenURLTest, HeadlessOpensNothingAndRefusalsAreWarned) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "Address not opened (only plain http and https addresses are");
    Log::Capture cap;
    EXPECT_FALSE(Engine::Instance().OpenURL("https://example.invalid/privacy"));
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "No browser without a window: https://example.invalid/privacy"));
    EXPECT_FALSE(Engine::Instance().OpenURL("file:///etc/passwd"));
    EXPECT_EQ(cap.Count(LogLevel::Warn), 1);
    EXPECT_FALSE(cap.Contains(LogLevel::Warn, "/etc/passwd")) << "a refused address is not echoed";
}

}  // namespace

namespace {

using DeviceInfoTest = TempDir;

// Creates the parent folders first, because an output stream does not create them and would fail
// without a word.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Read takes the root to look under, so the test can lay out its own proc and sys trees and does
// not depend on the machine it runs on for these values.
TEST_F(DeviceInfoTest, TheSystemFilesGiveTheProcessorMemoryAndBattery) {
    struct Case {
        const char* name;
        const char* status;  // the battery's status file; null: no battery
        float level;
        const char* reported;
    };
    const Case cases[] = {
        {"charging", "Charging", 0.42f, "Charging"},
        {"not charging", "Not charging", 0.42f, "NotCharging"},
        {"strange status", "Weird", 0.42f, "Unknown"},
        {"no battery", nullptr, -1.f, "Unknown"},
    };
    for (const Case& c : cases) {
        // A root for each case keeps the battery files of earlier rows out of the "no battery"
        // row.
        const fs::path root = dir / c.name;
        // Two processors with different names show that the first model name is the one reported.
        Write(root / "proc/cpuinfo",
              "processor\t: 0\nvendor_id\t: Test\nmodel name\t: Test CPU @ 3.00GHz\n\nprocessor\t: 1\n"
              "model name\t: Other CPU\n");
        Write(root / "proc/meminfo", "MemTotal:       16318412 kB\nMemFree:         1000 kB\n");
        // The mains supply also carries a capacity, so a reader that ignored the type would report
        // a full battery in place of 0.42 or -1.
        Write(root / "sys/class/power_supply/AC/type", "Mains\n");
        Write(root / "sys/class/power_supply/AC/capacity", "100\n");
        if (c.status) {
            Write(root / "sys/class/power_supply/BAT0/type", "Battery\n");
            Write(root / "sys/class/power_supply/BAT0/capacity", "42\n");
            Write(root / "sys/class/power_supply/BAT0/status", std::string(c.status) + "\n");
        }
        const DeviceInfo info = DeviceInfo::Read(root.string());
        EXPECT_EQ(info.processorType, "Test CPU @ 3.00GHz") << c.name;
        // 16318412 kB divided by 1024 is about 15935.9, and the fraction is dropped, not rounded.
        EXPECT_EQ(info.systemMemoryMB, 15935) << c.name;
        EXPECT_GT(info.processorCount, 0) << c.name;
        EXPECT_FLOAT_EQ(info.batteryLevel, c.level) << c.name;
        // "Unknown" covers both an unrecognised status and a missing battery; only the level of -1
        // tells the second from the first.
        EXPECT_EQ(info.batteryStatus, c.reported) << c.name;
    }
    // This folder is never created, so the values below are the defaults for files that cannot be
    // read.
    const DeviceInfo none = DeviceInfo::Read((dir / "nothing").string());
    EXPECT_EQ(none.processorType, "n/a");
    EXPECT_EQ(none.systemMemoryMB, 0);
    EXPECT_FLOAT_EQ(none.batteryLevel, -1.f);
}

}  // namespace
