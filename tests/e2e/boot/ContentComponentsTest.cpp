// Every component type that the game's content names is known once the game is installed. A type that
// no folder's registration function names (only templates do) would otherwise show only as an error
// line when its object is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/EngineSetup.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "game/GameSetup.h"

namespace {

namespace fs = std::filesystem;

// The "type" of every entry of every "components" list, at any depth.
void CollectTypes(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (auto it = j.find("components"); it != j.end() && it->is_array())
            for (const auto& c : *it)
                if (c.is_object() && c.contains("type") && c["type"].is_string())
                    out.insert(c["type"].get<std::string>());
        for (const auto& [key, value] : j.items()) CollectTypes(value, out);
    } else if (j.is_array()) {
        for (const auto& value : j) CollectTypes(value, out);
    }
}

TEST(ContentComponents, EveryTypeTheContentNamesIsRegistered) {
    std::set<std::string> types;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(TAMBLE_SOURCE_DIR) / "content")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << entry.path();
        CollectTypes(j, types);
    }
    ASSERT_GT(types.size(), 50u) << "the content's templates were not found";

    engine::EngineOptions o;
    o.headless = true;
    o.logToFile = false;
    ASSERT_TRUE(engine::Engine::Instance().Init(o));
    Tamble::InstallGame(o);
    types.erase("Transform");  // every object has one: the template reader fills it in place
    for (const std::string& type : types)
        EXPECT_TRUE(engine::ComponentRegistry::Instance().Has(type)) << type << " is named by content only";
    engine::Engine::Instance().Shutdown();
}

}  // namespace
