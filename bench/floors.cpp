// Building all ten chapters of a run from its seed (the run's streams, the scene pools, the random
// walks or fixed layouts, special and hidden rooms) over the sample content.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/ChapterRandom.h"
#include "dungeon/RoomNull.h"
#include "dungeon/SceneManager.h"
#include "framework/gameplay/random/GameRandom.h"
#include "game/GameSetup.h"
#include "tables/DungeonTableManagers.h"
#include "tables/TableCodec.h"
#include "tables/TblConfig.h"
#include "tables/TblPlatform.h"

namespace {

using namespace Tamble;

// Loads the sample tables once, then times building a run of ten chapters from a seed.
// LoadSampleContent encodes the JSON tables in memory and installs loader hooks that serve them
// from there, so the timed part reads no table files through them. BuildRun gives each chapter its
// own child of the run's random stream and counts the rooms that have a table row. The benchmark
// moves to a new seed in every iteration and reports the average room count.
std::string Read(const std::string& rel) {
    std::ifstream in(std::string(TAMBLE_SOURCE_DIR) + "/content/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool LoadSampleContent() {
    static const bool loaded = [] {
        // The scene pools read the level list and the chapter's layout stream through the game's links.
        InstallInterfaces();
        if (!LevelDataMgr::Instance().Parse(Read("config/LevelData.json"))) return false;
        static std::map<std::string, std::string> bytes;
        for (const auto& name : Table::AllRowNames()) {
            std::string error;
            auto encoded = Table::EncodeTableJson(name, Read("tables/" + name + ".json"), &error);
            if (!encoded) return false;
            bytes[Table::TableAssetName(name)] = *encoded;
        }
        auto& p = TblPlatform::Get();
        p.loadBytesAsset = [](const std::string&, const std::string& asset,
                              std::function<void(const std::string*)> done) {
            auto it = bytes.find(asset);
            done(it == bytes.end() ? nullptr : &it->second);
        };
        p.startTask = [](std::function<bool()> step) {
            while (step()) {
            }
        };
        bool done = false;
        TblConfig::Instance().LoadTables([&] { done = true; }, nullptr, 0);
        return done;
    }();
    return loaded;
}

// One run: its root stream and ten chapters built in order. Returns the rooms with a scene row, or -1
// when a chapter has no start room or a room other than a hole of the grid was built without its scene
// row (a run missing its level list still makes its rooms, only with no level in them).
int BuildRun(int32_t seed) {
    SceneTableManager::Instance().ClearPoolTempList();
    auto run = std::make_shared<framework::GameRandom>(seed);
    Game shape;
    shape.NewRunChapters();
    int rooms = 0;
    for (int32_t c = 0; c < 10; ++c) {
        Chapter& chapter = *shape.chapterList[static_cast<size_t>(c)];
        ChapterRandom::current = run->AddChild(c);
        if (ChapterRandom::current->hasMap())
            chapter.ResetTutorialMap();
        else
            chapter.ResetRooms();
        if (!chapter.startRoom()) return -1;
        for (const auto& room : chapter.roomArray->mValues) {
            if (!room || dynamic_cast<const RoomNull*>(room.get())) continue;
            if (!room->sTbl()) return -1;
            ++rooms;
        }
    }
    ChapterRandom::current = nullptr;
    return rooms;
}

void BM_TenChaptersOfARun(benchmark::State& state) {
    if (!LoadSampleContent()) {
        state.SkipWithError("the sample content did not load");
        return;
    }
    int32_t seed = 500000;
    int64_t rooms = 0;
    for (auto _ : state) {
        const int built = BuildRun(seed++);
        if (built < 0) {
            state.SkipWithError("a run was built without a start room or with a room that has no scene row");
            return;
        }
        if (built < 10 * 6) {
            state.SkipWithError("a run was built with too few rooms");
            return;
        }
        rooms += built;
        benchmark::DoNotOptimize(built);
    }
    state.counters["rooms/run"] = benchmark::Counter(static_cast<double>(rooms) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TenChaptersOfARun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
