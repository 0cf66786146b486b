/*
 * Checks how FolderUtil finds files by whole name and extension below the data folder and turns
 * them into paths that start at the project. SetUp builds a small tree on disk, with Assets as the
 * data folder and AssetBundles beside it, and points the static data path at it. TearDown puts the
 * former path back, because that setting outlives a test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "framework/assets/FolderUtil.h"

namespace {

namespace fs = std::filesystem;
using framework::FolderUtil;
using Paths = std::vector<std::string>;

class FolderUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this suite at the same time.
        project_ = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "folder-util" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() / "proj";
        // Files left by an earlier run would turn up in the lists and break the exact comparisons.
        fs::remove_all(project_);
        // Some files are near misses: the .meta file only begins like the model's name, and
        // Slime.txt differs only in extension. Where a backslash is an ordinary character, odd\dir
        // is a single folder name.
        for (const char* f : {"Assets/Hero/Hero.FBX", "Assets/Monsters/Slime/Slime.FBX",
                              "Assets/Monsters/Slime/Slime.FBX.meta", "Assets/Prefabs/Slime.json",
                              "Assets/Prefabs/Sub/Slime.json", "Assets/Prefabs/odd\\dir/Slime.json",
                              "Assets/Notes/Slime.txt", "AssetBundles/Android/table",
                              "AssetBundles/Android/ui/home", "AssetBundles/Android/ResVer.json"}) {
            fs::create_directories((project_ / f).parent_path());
            std::ofstream(project_ / f) << f;
        }
        keep_ = FolderUtil::DataPath();
        FolderUtil::SetDataPath((project_ / "Assets").string());
    }
    void TearDown() override { FolderUtil::SetDataPath(keep_); }

    fs::path project_;
    std::string keep_;
};

TEST_F(FolderUtilTest, FindsFilesByWholeNameAndGivesProjectPaths) {
    struct Case {
        const char* what;
        Paths found;
        Paths expected;
    };
    // The calls run while the table is built. Lists compare element by element, so the order of
    // the paths counts too.
    const Case cases[] = {
        {"models by name",
         FolderUtil::GetFBXPathListRelProject("Slime"),
         {"Assets/Monsters/Slime/Slime.FBX"}},
        {"every folder, slashes converted",
         FolderUtil::GetFilePathListRelProject("Slime", ".json"),
         {"Assets/Prefabs/Slime.json", "Assets/Prefabs/Sub/Slime.json", "Assets/Prefabs/odd/dir/Slime.json"}},
        {"below a folder, slashes kept",
         FolderUtil::GetFilePathListRelProject("/Prefabs", "Slime", ".json"),
         {"Assets/Prefabs/Slime.json", "Assets/Prefabs/Sub/Slime.json",
          "Assets/Prefabs/odd\\dir/Slime.json"}},
        {"nothing of that name", FolderUtil::GetFilePathListRelProject("Dragon", ".json"), {}},
        {"missing folder", FolderUtil::GetFilePathListRelProject("/Nowhere", "Slime", ".json"), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;

    // Three templates bear this name, and the getter for a single path answers with the one
    // directly in Prefabs.
    EXPECT_EQ(FolderUtil::GetTemplatePathRelProject("Slime"), "Assets/Prefabs/Slime.json");
    EXPECT_EQ(FolderUtil::GetFBXPathRelProject("Hero"), "Assets/Hero/Hero.FBX");
    EXPECT_EQ(FolderUtil::GetFBXPathRelProject("Dragon"), "");
    EXPECT_EQ(FolderUtil::GetFilePathRelProject("Slime", ".txt"), "Assets/Notes/Slime.txt");
}

TEST_F(FolderUtilTest, LogsEachPathAndKeepsPathsWithoutAnAssetsFolderWhole) {
    engine::Log::Capture log;
    FolderUtil::GetFBXPathListRelProject("Slime");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Assets/Monsters/Slime/Slime.FBX"));

    // With no Assets folder to cut at, the full path is expected back.
    FolderUtil::SetDataPath((project_ / "AssetBundles").string());
    EXPECT_EQ(FolderUtil::GetFilePathListRelProject("ResVer", ".json"),
              Paths{(project_ / "AssetBundles/Android/ResVer.json").string()});
}

TEST_F(FolderUtilTest, ListsTheBundleFilesBesideTheDataFolder) {
    // ResVer.json lies in the same folder but is not listed as a bundle.
    Paths expected{(project_ / "AssetBundles/Android/table").string(),
                   (project_ / "AssetBundles/Android/ui/home").string()};
    EXPECT_EQ(FolderUtil::GetAllAssetBundlesFullPath(), expected);
}

}  // namespace
