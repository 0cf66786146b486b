/*
 * Runs the bundle cache against a real folder and checks what it keeps, refuses and evicts. A
 * bundle goes in by name, hash and bytes, and a second cache opened on the same folder shows what
 * survived on disk. Other tests write index.json or bundle files by hand first, so that the
 * constructor has to cope with damage or with the first layout. Results are read back through the
 * cache's own answers, the files on disk and the captured log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/BundleCache.h"
#include "engine/assets/Hash.h"
#include "engine/core/Log.h"
#include "tests/support/LogRule.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a folder named after itself, so tests of this fixture never see each other's
// files.
class BundleCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left. An old index.json would otherwise be loaded by the
        // cache under test.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    fs::path dir_;
};

TEST_F(BundleCacheTest, KeepsBundlesAcrossInstancesAndChecksTheirBytes) {
    std::string bytes(1000, 'a');
    std::string hash = engine::BundleHash(bytes);
    {
        // The scope ends this instance before the next one opens, so the second can know the
        // bundle only from disk.
        engine::BundleCache cache(dir_);
        std::string err;
        ASSERT_TRUE(cache.Put("ui/home", hash, bytes, &err)) << err;
    }
    engine::BundleCache cache(dir_);
    EXPECT_TRUE(cache.Contains("ui/home", hash));
    EXPECT_EQ(cache.usedBytes(), 1000);
    EXPECT_EQ(cache.Get("ui/home", hash), bytes);

    // Bytes changed on disk: dropped, never handed out.
    {
        // The replacement has the same length, 1000 bytes, so the size alone cannot give it away;
        // only the hash can.
        std::ofstream(dir_ / "bundles/ui/home" / (hash + ".bundle"), std::ios::binary | std::ios::trunc)
            << std::string(1000, 'b');
    }
    // Get comes first because the failed read is what must also remove the entry that Contains
    // asks about.
    EXPECT_FALSE(cache.Get("ui/home", hash));
    EXPECT_FALSE(cache.Contains("ui/home", hash));
}

TEST_F(BundleCacheTest, RefusesBytesThatDoNotMatchAndHostileNames) {
    engine::BundleCache cache(dir_);
    std::string err;
    // The name is fine here, so the wrong hash is the only reason to refuse. The next two calls
    // turn that round: correct hash, bad name.
    EXPECT_FALSE(cache.Put("table", engine::BundleHash(std::string_view("other")), "bytes", &err));
    EXPECT_FALSE(cache.Put("../escape", engine::BundleHash(std::string_view("x")), "x", &err));
    EXPECT_FALSE(cache.Put("/abs", engine::BundleHash(std::string_view("x")), "x", &err));
    EXPECT_FALSE(cache.Get("../escape", engine::BundleHash(std::string_view("x"))));
    EXPECT_EQ(cache.usedBytes(), 0);
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape"));
}

TEST_F(BundleCacheTest, EvictsTheLeastRecentlyUsedWhenFull) {
    // Room for two of the 1000-byte bundles but not three: a and b make 2000, and adding c would
    // make 3000, so one has to go.
    engine::BundleCache cache(dir_, 2500);
    std::string a(1000, 'a'), b(1000, 'b'), c(1000, 'c'), big(3000, 'd');
    auto ha = engine::BundleHash(a), hb = engine::BundleHash(b), hc = engine::BundleHash(c);
    ASSERT_TRUE(cache.Put("a", ha, a, nullptr));
    ASSERT_TRUE(cache.Put("b", hb, b, nullptr));
    ASSERT_TRUE(cache.Get("a", ha));  // a is now newer than b
    ASSERT_TRUE(cache.Put("c", hc, c, nullptr));
    EXPECT_TRUE(cache.Contains("a", ha));
    EXPECT_FALSE(cache.Contains("b", hb));
    EXPECT_TRUE(cache.Contains("c", hc));
    EXPECT_LE(cache.usedBytes(), 2500);
    EXPECT_FALSE(fs::exists(dir_ / "bundles/b" / (hb + ".bundle")));

    // 3000 bytes can never fit under 2500. The bundle must be refused without first emptying the
    // cache to make room, so a is still there afterwards.
    EXPECT_FALSE(cache.Put("big", engine::BundleHash(big), big, nullptr));
    EXPECT_TRUE(cache.Contains("a", ha));

    // A new version replaces the old one of the same name.
    std::string a2(500, 'A');
    // The count falls by the old size and grows by the new one: 2000 - 1000 + 500 = 1500.
    ASSERT_TRUE(cache.Put("a", engine::BundleHash(a2), a2, nullptr));
    EXPECT_FALSE(cache.Contains("a", ha));
    EXPECT_EQ(cache.usedBytes(), 1500);

    // Lowering the limit evicts at once, not at the next Put. c alone is 1000 bytes, so it cannot
    // stay under 600.
    cache.SetMaximumBytes(600);
    EXPECT_LE(cache.usedBytes(), 600);
}

TEST_F(BundleCacheTest, IgnoresIndexLinesThatPointOutside) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Warn, "BundleCache: skipped");
    const testsupport::ExpectLog expected2(engine::LogLevel::Warn, "is damaged; starting empty");
    std::string x = "x";
    std::string hx = engine::BundleHash(x);
    // A real file with matching bytes waits at the place the entry points to, so only the check of
    // the name can keep it out.
    fs::create_directories(dir_.parent_path() / "outside");
    { std::ofstream(dir_.parent_path() / "outside" / (hx + ".bundle")) << x; }
    {
        // Four bad entries: a name that climbs out of the folder, a number, a string, and a size
        // of 1e300 that no integer type holds. The temporary stream closes at the end of the
        // statement, so the file is complete before a cache reads it.
        std::ofstream(dir_ / "index.json")
            << R"({"entries":[{"name":"../outside","hash":")" << hx
            << R"(","size":1,"lastUse":1}, 5, "junk", {"name":"x","hash":")" << hx << R"(","size":1e300}]})";
    }
    engine::BundleCache cache(dir_);
    EXPECT_EQ(cache.usedBytes(), 0);
    EXPECT_FALSE(cache.Get("../outside", hx));
    { std::ofstream(dir_ / "index.json") << "{{{{"; }
    // Here the whole file fails to parse, so there are no entries to skip one by one and the cache
    // starts empty.
    engine::BundleCache again(dir_);
    EXPECT_EQ(again.usedBytes(), 0);
}

TEST_F(BundleCacheTest, DamagedIndexEntriesAreSkippedWithOneWarning) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "BundleCache: skipped");
    std::string x = "x";
    std::string hx = engine::BundleHash(x);
    // Puts a real file behind the name "good", so the one sound index entry below has something to
    // refer to.
    engine::BundleCache first(dir_);
    ASSERT_TRUE(first.Put("good", hx, x, nullptr));
    std::string goodLine = R"({"name":"good","hash":")" + hx + R"(","size":1,"lastUse":1})";
    {
        // Six entries are damaged: a numeric name, a null hash, an array as hash, and a lastUse
        // that is text, the largest signed 64-bit value or negative. The seventh is sound.
        std::ofstream(dir_ / "index.json")
            << R"({"layout":2,"entries":[{"name":5,"hash":")" << hx << R"(","size":1},)"
            << R"({"name":"a","hash":null,"size":1},{"name":"b","hash":["x"],"size":1},)"
            << R"({"name":"c","hash":")" << hx << R"(","size":1,"lastUse":"soon"},)"
            << R"({"name":"good","hash":")" << hx << R"(","size":1,"lastUse":9223372036854775807},)"
            << R"({"name":"good","hash":")" << hx << R"(","size":1,"lastUse":-4},)" << goodLine << "]}";
    }
    // Capturing starts only now, so the count covers the second opening alone.
    engine::Log::Capture log;
    engine::BundleCache cache(dir_);
    EXPECT_TRUE(cache.Contains("good", hx));
    // "good" appears three times in the index, twice damaged. One byte in use shows that it was
    // counted once.
    EXPECT_EQ(cache.usedBytes(), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warn), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warn, "skipped 6 damaged entries"));
}

TEST_F(BundleCacheTest, BundleNamesCannotMeetTheIndex) {
    // Names that would clash with the cache's own files if bundles lay beside the index.
    // "index.json/inner" would even need a folder where the index file has to be.
    const char* names[] = {"index.json", "index.json/inner", "bundles", "layout"};
    std::vector<std::string> hashes;
    {
        engine::BundleCache cache(dir_);
        for (const char* n : names) {
            // The bytes differ per name, so a mix-up between two bundles would show in the
            // comparison below.
            std::string bytes = std::string("bytes of ") + n;
            hashes.push_back(engine::BundleHash(bytes));
            ASSERT_TRUE(cache.Put(n, hashes.back(), bytes, nullptr)) << n;
        }
    }
    EXPECT_TRUE(fs::is_regular_file(dir_ / "index.json"));
    engine::BundleCache again(dir_);
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(again.Get(names[i], hashes[i]), std::string("bytes of ") + names[i]) << names[i];
    }
}

TEST_F(BundleCacheTest, BundlesOfTheFirstLayoutMoveIntoTheBundleFolder) {
    std::string a = "aaaa", idx = "index bundle";
    std::string ha = engine::BundleHash(a), hi = engine::BundleHash(idx);
    // The first layout: bundles beside the index, which a bundle named "index.json" turned into a folder.
    fs::create_directories(dir_ / "ui/home");
    { std::ofstream(dir_ / "ui/home" / (ha + ".bundle"), std::ios::binary) << a; }
    fs::create_directories(dir_ / "index.json");
    { std::ofstream(dir_ / "index.json" / (hi + ".bundle"), std::ios::binary) << idx; }
    {
        engine::BundleCache cache(dir_);
        // With a folder in place of the index nothing lists the old bundles, so they do not count
        // as used.
        EXPECT_EQ(cache.usedBytes(), 0);
    }
    // The same cache with a readable first-layout index keeps its bundles.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "ui/home");
    { std::ofstream(dir_ / "ui/home" / (ha + ".bundle"), std::ios::binary) << a; }
    {
        std::ofstream(dir_ / "index.json")
            << R"({"entries":[{"name":"ui/home","hash":")" << ha << R"(","size":4,"lastUse":3}]})";
    }
    {
        engine::BundleCache cache(dir_);
        EXPECT_EQ(cache.Get("ui/home", ha), a);
    }
    EXPECT_TRUE(fs::exists(dir_ / "bundles/ui/home" / (ha + ".bundle")));
    // Opens the folder once more to prove that the index was saved in a form that still finds the
    // bundle after the move.
    engine::BundleCache again(dir_);
    EXPECT_TRUE(again.Contains("ui/home", ha));
}

}  // namespace
