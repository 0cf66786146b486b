// The built package holds a level scene for every SCENE row and level list name, each with its
// companion scene, and the level list refuses malformed input whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "FloorContent.h"
#include "dungeon/SceneManager.h"
#include "engine/assets/Bundle.h"
#include "engine/core/Log.h"
#include "tests/support/LogRule.h"

namespace {

namespace fs = std::filesystem;
using namespace Tamble;
using nlohmann::json;

// The two package tests take names from the source JSON, open the matching bundle under the built
// Android folder and look each name up in its manifest, so content and package are compared
// without starting the engine. Both skip when ResVer.json is absent and finish on a minimum count,
// because a loop over no rows would otherwise pass. The level list test needs no package: it feeds
// text straight to a LevelDataMgr and checks what is left after each refusal.
TEST(RoomScenes, EverySceneRowHasItsLevelAndCompanionInItsBundle) {
    const fs::path root = fs::path(TAMBLE_BINARY_DIR) / "package" / "Android";
    if (!fs::exists(root / "ResVer.json")) GTEST_SKIP() << "package not built";
    const json scenes = json::parse(floortest::ReadFile(std::string(TAMBLE_SOURCE_DIR) + "/content/tables/SCENE.json"));
    const json list = json::parse(floortest::ReadFile(std::string(TAMBLE_SOURCE_DIR) + "/content/config/LevelData.json"));
    // Pairs of bundle and level in a set, so a level named by both a SCENE row and the level list
    // is checked once.
    std::set<std::pair<std::string, std::string>> wanted;
    for (const auto& row : scenes["rows"]) wanted.emplace(row["bundle_name"], row["file_name"]);
    // Only bundles whose name begins with "scene/" count; rfind from position 0 can match nowhere
    // but at the start.
    for (const auto& e : list["dataList"])
        if (e["bundleName"].get<std::string>().rfind("scene/", 0) == 0)
            for (const auto& n : e["levelNameList"]) wanted.emplace(e["bundleName"], n);
    // Keyed by bundle name: operator[] yields a null pointer the first time a bundle comes up,
    // which triggers the open, and later levels of that bundle reuse the archive.
    std::map<std::string, std::unique_ptr<engine::BundleArchive>> open;
    int checked = 0;
    for (const auto& [bundle, level] : wanted) {
        auto& archive = open[bundle];
        std::string error;
        if (!archive) archive = engine::BundleArchive::OpenFile((root / bundle).string(), &error);
        // Fatal because the manifest is read through this pointer next; the two lookups below are
        // not, so one run reports every missing scene of the bundles it reaches.
        ASSERT_TRUE(archive) << bundle << ": " << error;
        const std::string companion = SceneManager::CompanionSceneName(level);
        ASSERT_FALSE(companion.empty()) << level;
        EXPECT_TRUE(archive->manifest().Find(level)) << bundle << " lacks " << level;
        EXPECT_TRUE(archive->manifest().Find(companion)) << bundle << " lacks " << companion << " of " << level;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// A normal room spawns any normal row of its chapter; a row naming a model the package lacks would leave
// that room empty and cleared at once.
TEST(RoomScenes, EveryNormalMonsterRowHasItsModelInThePackage) {
    const fs::path root = fs::path(TAMBLE_BINARY_DIR) / "package" / "Android";
    if (!fs::exists(root / "ResVer.json")) GTEST_SKIP() << "package not built";
    const json monsters =
        json::parse(floortest::ReadFile(std::string(TAMBLE_SOURCE_DIR) + "/content/tables/MONSTER.json"));
    int checked = 0;
    for (const auto& row : monsters["rows"]) {
        // Rows of no chapter (-1) are followers made by items, never spawned by a room.
        if (row["type"] != "MONSTER_TYPE_NORMAL" || row["chapter"].get<int>() < 0) continue;
        // The model name is used twice: "m_bat" would open char/m_bat and then look for m_bat_prf
        // inside it.
        const std::string model = row["model_name"];
        std::string error;
        auto archive = engine::BundleArchive::OpenFile((root / "char" / model).string(), &error);
        ASSERT_TRUE(archive) << "row " << row["id"] << ": " << error;
        EXPECT_TRUE(archive->manifest().Find(model + "_prf")) << "row " << row["id"] << " names " << model;
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

TEST(LevelList, AMalformedListIsLoggedAndLeavesNoData) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error,
                                           "Level list: not a level list; no level scenes are known");
    const testsupport::ExpectLog expected2(
        engine::LogLevel::Error, "Level list: an entry without a bundle name; no level scenes are known");
    const testsupport::ExpectLog expected3(engine::LogLevel::Error,
                                           "are not a list; no level scenes are known");
    const testsupport::ExpectLog expected4(engine::LogLevel::Error,
                                           "is not a text; no level scenes are known");
    const testsupport::ExpectLog expected5(engine::LogLevel::Error,
                                           "is empty or too long; no level scenes are known");
    const testsupport::ExpectLog expected6(engine::LogLevel::Error, "bytes; no level scenes are known");
    struct Case {
        const char* name;
        const char* text;
    };
    // The cases move inward from the whole text to a single level name. The one with 5 puts a good
    // name first, so a list already partly read must be refused too.
    const Case bad[] = {
        {"not JSON", "{"},
        {"no list", R"({"other": []})"},
        {"list not an array", R"({"dataList": {}})"},
        {"entry not an object", R"({"dataList": [3]})"},
        {"bundle name missing", R"({"dataList": [{"levelNameList": ["l0n_10"]}]})"},
        {"bundle name not a text", R"({"dataList": [{"bundleName": 7}]})"},
        {"names not a list", R"({"dataList": [{"bundleName": "scene/a", "levelNameList": "l0n_10"}]})"},
        {"a name not a text", R"({"dataList": [{"bundleName": "scene/a", "levelNameList": ["l0n_10", 5]}]})"},
        {"an empty name", R"({"dataList": [{"bundleName": "scene/a", "levelNameList": [""]}]})"},
    };
    // One manager serves every case, so whatever a parse leaves behind is visible to the next.
    LevelDataMgr mgr;
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        // A good list goes in first; without it, the empty result below could not show that a
        // refusal drops earlier data.
        ASSERT_TRUE(mgr.Parse(R"({"dataList": [{"bundleName": "scene/a", "levelNameList": ["l0n_10"]}]})"));
        // Starts after the good parse and anew for each case, so the count of one covers the bad
        // text alone.
        engine::Log::Capture cap;
        EXPECT_FALSE(mgr.Parse(c.text));
        EXPECT_FALSE(mgr.data) << "a refused list keeps nothing of the one before either";
        EXPECT_TRUE(mgr.GetData("scene/a").empty());
        EXPECT_EQ(cap.Count(engine::LogLevel::Error), 1);
    }
    // Well-formed JSON whose single name already has kMaxBytes characters, so the text around it
    // pushes the total past that size.
    const std::string huge = R"({"dataList": [{"bundleName": "scene/a", "levelNameList": [")" +
                             std::string(LevelDataMgr::kMaxBytes, 'x') + R"("]}]})";
    EXPECT_FALSE(mgr.Parse(huge));
    // Listed twice: the first entry answers.
    ASSERT_TRUE(mgr.Parse(R"({"dataList": [{"bundleName": "scene/a", "levelNameList": ["one"]},
                                           {"bundleName": "scene/a", "levelNameList": ["two"]},
                                           {"bundleName": "scene/b"}]})"));
    // Neither {"two"} nor {"one", "two"}: a repeated bundle does not replace or extend the first
    // entry.
    EXPECT_EQ(mgr.GetData("scene/a"), std::vector<std::string>{"one"});
    // A missing levelNameList is accepted and reads as no levels, whereas a missing bundleName
    // refuses the whole list.
    EXPECT_TRUE(mgr.GetData("scene/b").empty());
}

}  // namespace
