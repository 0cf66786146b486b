// Dependencies point down: engine <- framework <- tables <- framework/gameplay <- app and the gameplay
// folders <- ui <- menus <- game. No file includes a folder above its own; a source file may still
// reach the run record (app/Game.h), the hub the game's records hang off. The engine's core includes
// only itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
    const char* prefix;  // path prefix, longest match wins
    int rank;
};
constexpr Layer kLayers[] = {
    {"engine/", 0},   {"framework/", 1},
    {"tables/", 2},   {"framework/gameplay/", 3},  // run-side framework classes that read tables
    {"app/", 4},      {"hero/", 4},
    {"dungeon/", 4},  {"items/", 4},
    {"monsters/", 4}, {"ui/", 5},
    {"menus/", 6},    {"game/", 7},  // the start-up that wires every folder
};
constexpr const char* kHub = "app/Game.h";

std::optional<Layer> LayerOf(const std::string& path) {
    std::optional<Layer> best;
    for (const Layer& l : kLayers)
        if (path.rfind(l.prefix, 0) == 0 &&
            (!best || std::string(l.prefix).size() > std::string(best->prefix).size()))
            best = l;
    return best;
}

bool IsHeader(const std::string& path) {
    return path.ends_with(".h");
}

// Why `file` may not include `target`, or empty when it may.
std::string Breach(const std::string& file, const std::string& target) {
    const auto from = LayerOf(file), to = LayerOf(target);
    if (!from || !to) return {};
    if (file.rfind("engine/core/", 0) == 0 && target.rfind("engine/core/", 0) != 0)
        return "the engine core includes only itself";
    if (to->rank <= from->rank) return {};
    if (!IsHeader(file) && target == kHub) return {};
    return std::string(to->prefix) + " is above " + from->prefix;
}

TEST(IncludeLayers, TheRuleJudgesEachKindOfInclude) {
    struct Case {
        const char* file;
        const char* target;
        bool allowed;
    };
    const Case cases[] = {
        {"framework/gameplay/random/RoomRandom.h", "dungeon/random/BreakableRandom.h", false},
        {"framework/gameplay/random/RoomRandom.cpp", "dungeon/ChapterRandom.h", false},
        {"framework/gameplay/avatar/BombData.cpp", "app/Game.h", true},  // a source reaching the hub
        {"framework/gameplay/avatar/BombData.h", "app/Game.h", false},   // a header may not
        {"app/Game.h", "menus/AchievementData.h", false},
        {"app/EngineSetup.cpp", "ui/UIComponents.h", false},
        {"framework/core/Util.cpp", "tables/TblLoader.h", false},
        {"framework/gameplay/random/GameRandom.h", "tables/TblLoader.h", true},
        {"tables/TblLoader.h", "framework/core/Singleton.h", true},
        {"dungeon/Room.h", "items/ItemSliceData.h", true},  // gameplay folders are peers
        {"menus/SettingUI.cpp", "ui/SingleWindow.h", true},
        {"game/GameSetup.cpp", "menus/MenuTypes.h", true},
        {"menus/MenuTypes.cpp", "game/GameSetup.h", false},
        {"engine/core/Engine.cpp", "engine/render/RenderSystem.h", false},
        {"engine/render/RenderSystem.cpp", "engine/core/Engine.h", true},
        {"engine/render/Renderer.h", "framework/core/Util.h", false},
        {"tests/ui/WidgetsTest.cpp", "menus/SettingUI.h", true},  // outside the layers
    };
    for (const Case& c : cases)
        EXPECT_EQ(Breach(c.file, c.target).empty(), c.allowed) << c.file << " -> " << c.target;
}

TEST(IncludeLayers, NoFileOfTheTreeIncludesAFolderAboveItsOwn) {
    const fs::path root = TAMBLE_SOURCE_DIR;
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> breaches;
    int files = 0;
    for (const Layer& l : kLayers) {
        const fs::path dir = root / l.prefix;
        if (!fs::is_directory(dir) || std::string(l.prefix) == "framework/gameplay/") continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                if (const std::string why = Breach(file, m[1]); !why.empty())
                    breaches.push_back(file + ":" + std::to_string(n) + " includes " + m[1].str() + " (" +
                                       why + ")");
            }
        }
    }
    EXPECT_GT(files, 0) << "no source found under " << root;
    std::string report;
    for (const auto& b : breaches) report += "\n  " + b;
    EXPECT_TRUE(breaches.empty()) << breaches.size() << " includes break the layering:" << report;
}

}  // namespace
