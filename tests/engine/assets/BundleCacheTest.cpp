#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/BundleCache.h"
#include "engine/assets/Hash.h"

namespace {

namespace fs = std::filesystem;

class BundleCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    fs::path dir_;
};

TEST_F(BundleCacheTest, KeepsBundlesAcrossInstancesAndChecksTheirBytes) {
    std::string bytes(1000, 'a');
    std::string hash = engine::BundleHash(bytes);
    {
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
        std::ofstream(dir_ / "ui/home" / (hash + ".bundle"), std::ios::binary | std::ios::trunc)
            << std::string(1000, 'b');
    }
    EXPECT_FALSE(cache.Get("ui/home", hash));
    EXPECT_FALSE(cache.Contains("ui/home", hash));
}

TEST_F(BundleCacheTest, RefusesBytesThatDoNotMatchAndHostileNames) {
    engine::BundleCache cache(dir_);
    std::string err;
    EXPECT_FALSE(cache.Put("table", engine::BundleHash(std::string_view("other")), "bytes", &err));
    EXPECT_FALSE(cache.Put("../escape", engine::BundleHash(std::string_view("x")), "x", &err));
    EXPECT_FALSE(cache.Put("/abs", engine::BundleHash(std::string_view("x")), "x", &err));
    EXPECT_FALSE(cache.Get("../escape", engine::BundleHash(std::string_view("x"))));
    EXPECT_EQ(cache.usedBytes(), 0);
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape"));
}

TEST_F(BundleCacheTest, EvictsTheLeastRecentlyUsedWhenFull) {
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
    EXPECT_FALSE(fs::exists(dir_ / "b" / (hb + ".bundle")));

    EXPECT_FALSE(cache.Put("big", engine::BundleHash(big), big, nullptr));
    EXPECT_TRUE(cache.Contains("a", ha));

    // A new version replaces the old one of the same name.
    std::string a2(500, 'A');
    ASSERT_TRUE(cache.Put("a", engine::BundleHash(a2), a2, nullptr));
    EXPECT_FALSE(cache.Contains("a", ha));
    EXPECT_EQ(cache.usedBytes(), 1500);

    cache.SetMaximumBytes(600);
    EXPECT_LE(cache.usedBytes(), 600);
}

TEST_F(BundleCacheTest, IgnoresIndexLinesThatPointOutside) {
    std::string x = "x";
    std::string hx = engine::BundleHash(x);
    fs::create_directories(dir_.parent_path() / "outside");
    { std::ofstream(dir_.parent_path() / "outside" / (hx + ".bundle")) << x; }
    {
        std::ofstream(dir_ / "index.json")
            << R"({"entries":[{"name":"../outside","hash":")" << hx
            << R"(","size":1,"lastUse":1}, 5, "junk", {"name":"x","hash":")" << hx << R"(","size":1e300}]})";
    }
    engine::BundleCache cache(dir_);
    EXPECT_EQ(cache.usedBytes(), 0);
    EXPECT_FALSE(cache.Get("../outside", hx));
    { std::ofstream(dir_ / "index.json") << "{{{{"; }
    engine::BundleCache again(dir_);
    EXPECT_EQ(again.usedBytes(), 0);
}

}  // namespace
