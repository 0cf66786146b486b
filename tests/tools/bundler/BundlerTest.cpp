/*
 * Builds small content trees with bundler::Build and reads the package back through the engine's
 * own readers, so what is written and what is read are checked against each other. The fixture
 * lays out a fresh content folder, a test hands its bundles.json text to Build, and the output
 * lands under package/Android together with the version list ResVer.json. The tests look at the
 * list agreeing with the bundle bytes, at which bundles a repeated build rewrites, at refused
 * input and at icon sets. The last one sends the source tree's own content folder down the same
 * path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Asset.h"
#include "engine/assets/Bundle.h"
#include "engine/assets/Hash.h"
#include "framework/assets/BundleInfoMgr.h"
#include "tests/tools/bundler/TestFiles.h"
#include "tools/bundler/Bundler.h"

namespace {

namespace fs = std::filesystem;

using bundler_test::Read;
using bundler_test::Write;

class BundlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the running test's name, so tests of this fixture do not share files.
        // It is emptied first because output left by an earlier run would change which bundles
        // count as written.
        root_ = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "bundler" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        Write(content() / "config/LevelData.json", R"({"dataList":[]})");
        Write(content() / "props/Crate.json", R"({"name":"Crate"})");
        Write(content() / "props/Barrel.json", R"({"name":"Barrel"})");
        // The room has a roots array, which a level needs: the refused case "level without roots"
        // uses Crate.json, which lacks one. A baked Room.navmesh is also expected from this file.
        Write(content() / "levels/Room.json", R"({"name":"Room","roots":[
            {"name":"Floor","layer":"Floor","components":[{"type":"BoxCollider","center":[0,0,0],"size":[10,1,10]}]}]})");
    }
    fs::path content() const { return root_ / "content"; }
    fs::path out() const { return root_ / "package"; }
    // Replaces only bundles.json and leaves the rest of the content and the package folder alone,
    // so a second call in one test builds over the output of the first. The rewrite counts depend
    // on that.
    bundler::Result Build(const std::string& bundlesJson) {
        Write(content() / "bundles.json", bundlesJson);
        return bundler::Build({content(), out(), "Android"});
    }
    fs::path root_;
};

// The bundles are filled in different ways: config names its asset, props takes in a whole
// directory, and level/room gives only a file. The names Crate, Barrel and Room, under which
// assets are read back later, are therefore worked out by the bundler.
const char* kGood = R"({"version":"1.2.3","packageLev":1,"bundles":[
    {"name":"config","assets":[{"name":"LevelData","type":"text","file":"config/LevelData.json"}]},
    {"name":"props","packageLev":1,"netState":3,"dirs":[{"dir":"props","type":"template"}]},
    {"name":"level/room","dependencies":["props"],"assets":[{"type":"level","file":"levels/Room.json"}]}]})";

TEST_F(BundlerTest, WritesBundlesAndAVersionListThatDescribesThem) {
    auto r = Build(kGood);
    // The message is evaluated only when the assertion fails, and the empty check covers a failure
    // that came without any error text.
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    EXPECT_EQ(r.bundleCount, 3);
    auto list = framework::BundleInfoMgr::FromJson(Read(out() / "Android/ResVer.json"), nullptr);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->m_Version, "1.2.3");
    EXPECT_EQ(list->m_CurPackageLev, 1);
    ASSERT_EQ(list->InfoList().size(), 3u);
    // Size and hash are worked out again from the file's bytes, and the dependencies are compared
    // with the bundle's own manifest, so facts stored in two places must agree.
    for (const auto& info : list->InfoList()) {
        // A bundle name may contain slashes: level/room is the file room in the folder
        // Android/level.
        std::string bytes = Read(out() / "Android" / info.name);
        EXPECT_EQ(info.size, static_cast<int64_t>(bytes.size())) << info.name;
        EXPECT_EQ(info.hash, engine::BundleHash(bytes)) << info.name;
        auto bundle = engine::BundleArchive::Open(bytes, nullptr);
        ASSERT_TRUE(bundle) << info.name;
        EXPECT_EQ(bundle->manifest().dependencies, info.dependencies);
    }
    // This entry is compared again after the later builds, so the first list has to stay alive
    // until the end of the test.
    const auto* props = list->Find("props");
    ASSERT_TRUE(props);
    EXPECT_EQ(props->packageLev, 1);
    EXPECT_EQ(props->netState, 3);

    auto room = engine::BundleArchive::Open(Read(out() / "Android/level/room"), nullptr);
    ASSERT_TRUE(room);
    // The cast gives null both when the read fails and when the asset has another type, so one
    // check covers both.
    EXPECT_TRUE(
        std::dynamic_pointer_cast<engine::LevelSceneAsset>(engine::ReadAsset(*room, "Room", nullptr)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<engine::NavMeshAsset>(engine::ReadAsset(*room, "Room.navmesh", nullptr)))
        << "the level's navigation mesh is baked into its bundle";
    auto propBundle = engine::BundleArchive::Open(Read(out() / "Android/props"), nullptr);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<engine::TemplateAsset>(engine::ReadAsset(*propBundle, "Crate", nullptr)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<engine::TemplateAsset>(engine::ReadAsset(*propBundle, "Barrel", nullptr)));

    // Unchanged content rewrites nothing; a changed file changes only its bundle.
    auto again = Build(kGood);
    EXPECT_EQ(again.bundlesWritten, 0);
    // Only the bytes of props change. The level/room bundle depends on props, yet the expected
    // count of 1 shows that a dependent bundle is not rewritten. The version list changes too, as
    // it holds the new hash, but is not part of the count.
    Write(content() / "props/Crate.json", R"({"name":"Crate","tag":"Box"})");
    auto changed = Build(kGood);
    EXPECT_EQ(changed.bundlesWritten, 1);
    auto list2 = framework::BundleInfoMgr::FromJson(Read(out() / "Android/ResVer.json"), nullptr);
    EXPECT_NE(list2->Find("props")->hash, props->hash);
    EXPECT_EQ(list2->Find("config")->hash, list->Find("config")->hash);
}

TEST_F(BundlerTest, RefusesContentThatCannotMakeASoundPackage) {
    struct Case {
        const char* what;
        std::string json;
    };
    // Some rows clash through paths rather than syntax. With ui and ui/home, ui would have to be a
    // file and a folder at once. The name resver.JSON is the same file as ResVer.json where the
    // file system ignores case.
    const Case cases[] = {
        {"not JSON", "{"},
        {"hostile bundle name", R"({"bundles":[{"name":"../evil"}]})"},
        {"file outside the content folder",
         R"({"bundles":[{"name":"a","assets":[{"name":"x","type":"text","file":"../outside.txt"}]}]})"},
        {"missing file",
         R"({"bundles":[{"name":"a","assets":[{"name":"x","type":"text","file":"none.txt"}]}]})"},
        {"unknown type",
         R"({"bundles":[{"name":"a","assets":[{"name":"x","type":"exe","file":"config/LevelData.json"}]}]})"},
        {"unknown dependency", R"({"bundles":[{"name":"a","dependencies":["b"]}]})"},
        {"dependency cycle",
         R"({"bundles":[{"name":"a","dependencies":["b"]},{"name":"b","dependencies":["a"]}]})"},
        {"bundle is another's folder", R"({"bundles":[{"name":"ui"},{"name":"ui/home"}]})"},
        {"listed twice", R"({"bundles":[{"name":"a"},{"name":"a"}]})"},
        {"wrong value type", R"({"bundles":[{"name":"a","packageLev":"high"}]})"},
        {"bundle named as the version list", R"({"bundles":[{"name":"ResVer.json"}]})"},
        {"version list name in another case", R"({"bundles":[{"name":"resver.JSON"}]})"},
        {"bundle inside a folder named as the version list", R"({"bundles":[{"name":"ResVer.json/x"}]})"},
        {"icon among the bundles", R"({"icons":["icons/bad.json"],"bundles":[{"name":"a"}]})"},
        {"level without roots",
         R"({"bundles":[{"name":"a","assets":[{"type":"level","file":"props/Crate.json"}]}]})"},
    };
    // The file really exists, so the "../outside.txt" row is about where the file lies and not
    // about a missing one.
    Write(root_ / "outside.txt", "secret");
    // The icon's name equals the path of bundle a inside the package, Android/a, so the two would
    // claim the same file.
    Write(content() / "icons/bad.json",
          R"({"icons":[{"name":"Android/a","shape":"circle","color":[1,1,1,1]}]})");
    for (const auto& c : cases) {
        // With the output emptied for each row, a version list found afterwards could only come
        // from this row's build.
        fs::remove_all(out());
        auto r = Build(c.json);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.errors.empty()) << c.what;
        EXPECT_FALSE(fs::exists(out() / "Android/ResVer.json")) << c.what;
    }
}

// Were config staged as config.tmp before a rename, it would land on the other bundle's file. The
// hashes read back show that both files hold their own bytes.
TEST_F(BundlerTest, NamesThatLookLikeTemporaryFilesAreOrdinaryBundles) {
    auto r = Build(R"({"bundles":[
        {"name":"config.tmp","assets":[{"name":"A","type":"text","file":"props/Crate.json"}]},
        {"name":"config","assets":[{"name":"B","type":"text","file":"props/Barrel.json"}]}]})");
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    auto list = framework::BundleInfoMgr::FromJson(Read(out() / "Android/ResVer.json"), nullptr);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->InfoList().size(), 2u);
    for (const auto& info : list->InfoList()) {
        std::string bytes = Read(out() / "Android" / info.name);
        EXPECT_EQ(info.hash, engine::BundleHash(bytes)) << info.name;
    }
    // No name with a tilde may remain once the build is done. The iterator does not descend into
    // subfolders, which is enough here because both bundle names are flat.
    for (const auto& e : fs::directory_iterator(out() / "Android")) {
        EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << e.path();
    }
}

TEST_F(BundlerTest, IconSetsBecomeTexturesOfTheirBundle) {
    Write(content() / "icons/card.json", R"({"size": 32, "icons": [
        {"name": "number_1", "shape": "digit", "digit": 1, "color": [1, 1, 1, 1]},
        {"name": "number_8", "shape": "digit", "digit": 8, "color": [1, 1, 1, 1]},
        {"name": "icon_temp", "shape": "ring", "color": [0.6, 0.6, 0.6, 1]}]})");
    auto r = Build(R"({"bundles":[{"name":"icon/card","iconSets":["icons/card.json"]}]})");
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    auto bundle = engine::BundleArchive::Open(Read(out() / "Android/icon/card"), nullptr);
    ASSERT_TRUE(bundle);
    // Counts the pixels of a texture whose alpha is above 128. A missing texture is reported and
    // counts as 0; ASSERT_TRUE cannot be used here, since it returns void from a function that
    // must return an int.
    auto lit = [&](const char* name) {
        auto tex = std::dynamic_pointer_cast<engine::Texture2D>(engine::ReadAsset(*bundle, name, nullptr));
        EXPECT_TRUE(tex) << name;
        if (!tex) return 0;
        EXPECT_EQ(tex->width(), 32);
        int n = 0;
        // Alpha is the fourth byte of each RGBA pixel, so the index runs 3, 7, 11 and so on, and
        // each comparison adds 0 or 1.
        for (size_t i = 3; i < tex->rgba().size(); i += 4) n += tex->rgba()[i] > 128;
        return n;
    };
    const int one = lit("number_1"), eight = lit("number_8");
    EXPECT_GT(one, 20);
    // Seven equal segments against two would give 3.5 times the pixels; asking for more than 2
    // times leaves room for segments that differ in size or overlap.
    EXPECT_GT(eight, 2 * one) << "seven segments against two";
    EXPECT_GT(lit("icon_temp"), 0);

    // One row names a set that does not exist, the other a path that leaves the content folder.
    for (const char* bad : {R"({"bundles":[{"name":"a","iconSets":["icons/none.json"]}]})",
                            R"({"bundles":[{"name":"a","iconSets":["../icons/card.json"]}]})"}) {
        fs::remove_all(out());
        EXPECT_FALSE(Build(bad).ok) << bad;
    }
    Write(content() / "icons/bad.json", R"({"icons": [{"name": "x", "shape": "star"}]})");
    EXPECT_FALSE(Build(R"({"bundles":[{"name":"a","iconSets":["icons/bad.json"]}]})").ok) << "unknown shape";
}

// Needs no fixture, as the content comes from the source tree and only the output goes to the
// build folder. Each asset listed in a manifest is read once, so an asset that packs but cannot be
// loaded shows up here with its bundle, name and error.
TEST(ShippedContentTest, BuildsIntoAPackageWhoseEveryAssetReads) {
    fs::path out = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "bundler" / "shipped";
    fs::remove_all(out);
    auto r = bundler::Build({fs::path(TAMBLE_SOURCE_DIR) / "content", out, "Android"});
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    auto list = framework::BundleInfoMgr::FromJson(Read(out / "Android/ResVer.json"), nullptr);
    ASSERT_TRUE(list);
    EXPECT_NE(list->Find("config"), nullptr);
    EXPECT_NE(list->Find("table"), nullptr);
    for (const auto& info : list->InfoList()) {
        auto bundle = engine::BundleArchive::OpenFile((out / "Android" / info.name).string(), nullptr);
        ASSERT_TRUE(bundle) << info.name;
        for (const auto& a : bundle->manifest().assets) {
            std::string err;
            EXPECT_TRUE(engine::ReadAsset(*bundle, a.name, &err))
                << info.name << "/" << a.name << ": " << err;
        }
    }
}

}  // namespace
