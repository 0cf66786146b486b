#include "FloorContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dungeon/SceneManager.h"
#include "engine/core/Engine.h"
#include "tables/TableCodec.h"
#include "tables/TblConfig.h"
#include "tests/support/OwnDataFolder.h"
#include "tests/tables/TableTestSupport.h"

namespace floortest {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void LoadSampleContent() {
    // Read afresh for every suite: another suite of the process may have put its own rows in their place.
    const std::string content = std::string(TAMBLE_SOURCE_DIR) + "/content/";
    // The level list comes first: the scene table generates its normal rows from it.
    ASSERT_TRUE(Tamble::LevelDataMgr::Instance().Parse(ReadFile(content + "config/LevelData.json")));
    tabletest::FakePlatform platform;
    for (const auto& name : Table::AllRowNames()) {
        std::string error;
        auto bytes = Table::EncodeTableJson(name, ReadFile(content + "tables/" + name + ".json"), &error);
        ASSERT_TRUE(bytes) << error;
        platform.immediate[Table::TableAssetName(name)] = *bytes;
    }
    bool done = false;
    Tamble::TblConfig::Instance().LoadTables([&] { done = true; }, nullptr, 0);
    ASSERT_TRUE(done);
    for (const auto& line : platform.errors) ADD_FAILURE() << line;
}

bool StartEngineWithSampleContent(const std::string& folder) {
    engine::EngineOptions o;
    o.headless = true;
    o.logToFile = false;
    o.dataDir = (testsupport::OwnDataFolder() / folder).string();
    std::filesystem::create_directories(o.dataDir);
    if (!engine::Engine::Instance().Init(o)) return false;
    LoadSampleContent();
    return true;
}

}  // namespace floortest
