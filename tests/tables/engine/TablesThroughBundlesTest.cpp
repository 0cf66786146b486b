// The tables load from a real "table" bundle through the asset-bundle manager and
// the task runner: a missing and a damaged table are logged and the load completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Bundle.h"
#include "engine/assets/Hash.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "framework/assets/ABMgr.h"
#include "framework/assets/BundleInfoMgr.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/TableCodec.h"
#include "tables/TblConfig.h"
#include "tables/engine/TblEngineBinding.h"

namespace {

namespace fs = std::filesystem;
using framework::ABMgr;

// Writes a small package to disk, starts the asset-bundle manager on it and loads the tables
// through the shared loader and manager instances. The order matters: the bundle and its version
// list must be on disk before Init, Init must report success before tables are requested, and the
// engine-backed table platform must be in place before LoadTables. Nothing advances by itself, so
// the test runs engine frames until each callback has fired.
std::string Content(const std::string& rel) {
    std::ifstream in(std::string(TAMBLE_SOURCE_DIR) + "/content/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(TablesThroughBundles, MissingAndDamagedTablesAreLoggedAndLoadingCompletes) {
    // The engine is one shared instance, so it is reset here and again at the end to keep state
    // from passing between tests.
    engine::Engine::Instance().Reset();
    const fs::path root = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "tables-engine";
    fs::remove_all(root);

    // The sample tables, without BUFF and with a HERO asset of two bytes.
    engine::BundleWriter w("table");
    for (const auto& name : Table::AllRowNames()) {
        if (name == "BUFF") continue;
        std::string error;
        auto bytes = Table::EncodeTableJson(name, Content("tables/" + name + ".json"), &error);
        ASSERT_TRUE(bytes) << error;
        // Two bytes are fewer than the three that lead a table asset, so HERO is found in the
        // bundle but cannot be read, unlike BUFF, which is absent.
        w.AddAsset(Table::TableAssetName(name), engine::AssetType::Text,
                   name == "HERO" ? std::string("ab") : *bytes);
    }
    const std::string bundle = *w.Finish(nullptr);
    Write(root / "package" / "Android" / "table", bundle);
    framework::BundleInfo info;
    // Size and hash are taken from the same bytes that were written, so that the list entry
    // describes this very bundle.
    info.name = "table";
    info.size = static_cast<int64_t>(bundle.size());
    info.hash = engine::BundleHash(bundle);
    framework::BundleInfoMgr list;
    list.m_Version = "1.0.0";
    list.SetInfoList({info});
    Write(root / "package" / "Android" / "ResVer.json", list.ToJson());
    fs::create_directories(root / "persistent");

    ABMgr::SetApplicationVersion("1.0.0");
    // Marks that Init has not answered yet; the loop below waits for it to change, within a limit
    // of 200 frames.
    int code = -1;
    ABMgr::Init(
        "Android", (root / "package").string(), (root / "persistent").string(), [&](int c) { code = c; },
        true, "", ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload, ABMgr::ResVerSavePath::StreamingAssets,
        10, 5);
    for (int i = 0; i < 200 && code == -1; ++i) engine::Engine::Instance().RunFrame();
    ASSERT_EQ(code, 0);

    // Starts after Init, so that the two errors counted below are those of the table load.
    engine::Log::Capture log;
    Tamble::UseEngineTblPlatform();
    int completions = 0;
    std::vector<float> progress;
    Tamble::TblConfig::Instance().LoadTables([&] { ++completions; }, [&](float p) { progress.push_back(p); },
                                             0);
    for (int i = 0; i < 500 && completions == 0; ++i) engine::Engine::Instance().RunFrame();

    EXPECT_EQ(completions, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    // One line for the absent BUFF and one for the short HERO; a third would mean that a sample
    // table failed as well.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "c_table_BUFF"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Table HERO"));
    EXPECT_TRUE(Tamble::BuffTableManager::Instance().GetDictionary().empty());
    EXPECT_TRUE(Tamble::HeroTableManager::Instance().GetDictionary().empty());
    // The other tables loaded, the pools after the items they read.
    EXPECT_NE(Tamble::ItemTableManager::Instance().TryGetValue(21012), nullptr);
    EXPECT_FALSE(Tamble::ItemPoolTableManager::Instance().GetItemPool(Table::HOARDER_TYPE_BOSS).empty());
    EXPECT_NE(Tamble::HeroUnlockTableManager::Instance().TryGetValue(100001), nullptr);
    engine::Engine::Instance().Reset();
}

}  // namespace
