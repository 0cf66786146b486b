// Loading every sample table through the managers (decode, keys, indexes,
// fragments) against plain protobuf parsing of the same bytes, in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"
#include "tables/MonsterTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/TableCodec.h"
#include "tables/TblPlatform.h"

namespace {

using namespace Tamble;

const std::map<std::string, std::string>& SampleBytes() {
    static const std::map<std::string, std::string> bytes = [] {
        std::map<std::string, std::string> out;
        for (const auto& name : Table::AllRowNames()) {
            std::ifstream in(std::string(TAMBLE_SOURCE_DIR) + "/content/tables/" + name + ".json");
            std::stringstream s;
            s << in.rdbuf();
            std::string error;
            auto encoded = Table::EncodeTableJson(name, s.str(), &error);
            if (!encoded) throw std::runtime_error(error);
            out[name] = *encoded;
        }
        return out;
    }();
    return bytes;
}

// One fresh set of the 26 managers on a loader of its own.
struct Managers {
    TblLoader loader;
    BuffTableManager buff{&loader};
    HeroTableManager hero{&loader};
    ItemTableManager item{&loader};
    LocalizeWordTableManager words{&loader};
    MonsterTableManager monster{&loader};
    SceneTableManager scene{&loader};
    SkillTableManager skill{&loader};
    StoryTableManager story{&loader};
    MonsterGroupTableManager monsterGroup{&loader};
    SeedTableManager seed{&loader};
    MapTableManager map{&loader};
    HotWaxWeightTableManager hotWax{&loader};
    ItemPoolTableManager itemPool{&loader, &item};
    ConsumablePoolTableManager consumable{&loader};
    SceneIconTableManager sceneIcon{&loader};
    AttrTypeTableManager attrType{&loader};
    AttrNodeTableManager attrNode{&loader};
    AttrNodeLevTableManager attrNodeLev{&loader};
    MachineBombTableManager machine{&loader};
    BossRoomCreateMonsterTableManager bossRoom{&loader};
    GuiderTableManager guider{&loader};
    AchievementTableManager achievement{&loader};
    AchievementAwardTableManager award{&loader};
    ItemGroupTableManager itemGroup{&loader};
    ItemProbabilityTableManager probability{&loader};
    HeroUnlockTableManager heroUnlock{&loader};

    void LoadAll(const std::map<std::string, std::string>& b) {
        buff.OnResLoaded(&b.at("BUFF"));
        hero.OnResLoaded(&b.at("HERO"));
        item.OnResLoaded(&b.at("ITEM"));
        words.OnResLoaded(&b.at("LOCALIZE_WORD"));
        monster.OnResLoaded(&b.at("MONSTER"));
        scene.OnResLoaded(&b.at("SCENE"));
        skill.OnResLoaded(&b.at("SKILL"));
        story.OnResLoaded(&b.at("STORY"));
        monsterGroup.OnResLoaded(&b.at("MONSTER_GROUP"));
        seed.OnResLoaded(&b.at("GAME_SEED"));
        map.OnResLoaded(&b.at("MAP"));
        hotWax.OnResLoaded(&b.at("HOT_WAX_WEIGHT"));
        itemPool.OnResLoaded(&b.at("ITEM_POOL"));
        consumable.OnResLoaded(&b.at("CONSUMABLE_POOL"));
        sceneIcon.OnResLoaded(&b.at("SCENE_ICON"));
        attrType.OnResLoaded(&b.at("ATTR_TYPE"));
        attrNode.OnResLoaded(&b.at("ATTR_NODE"));
        attrNodeLev.OnResLoaded(&b.at("ATTR_NODE_LEV"));
        machine.OnResLoaded(&b.at("MACHINE_BOMB"));
        bossRoom.OnResLoaded(&b.at("BOSS_ROOM_CREATE_MONSTER"));
        guider.OnResLoaded(&b.at("GUIDER"));
        achievement.OnResLoaded(&b.at("ACHIEVEMENT"));
        award.OnResLoaded(&b.at("ACHIEVEMENT_AWARD"));
        itemGroup.OnResLoaded(&b.at("ITEM_GROUP"));
        probability.OnResLoaded(&b.at("ITEM_PROBABILITY"));
        heroUnlock.OnResLoaded(&b.at("HERO_UNLOCK"));
    }
};

template <class Array>
size_t Parse(const std::string& bytes) {
    Array a;
    a.ParseFromArray(bytes.data() + 3, static_cast<int>(bytes.size() - 3));
    return static_cast<size_t>(a.rows_size());
}

size_t ParseAll(const std::map<std::string, std::string>& b) {
    size_t rows = 0;
    rows += Parse<Table::BUFF_ARRAY>(b.at("BUFF"));
    rows += Parse<Table::HERO_ARRAY>(b.at("HERO"));
    rows += Parse<Table::ITEM_ARRAY>(b.at("ITEM"));
    rows += Parse<Table::LOCALIZE_WORD_ARRAY>(b.at("LOCALIZE_WORD"));
    rows += Parse<Table::MONSTER_ARRAY>(b.at("MONSTER"));
    rows += Parse<Table::SCENE_ARRAY>(b.at("SCENE"));
    rows += Parse<Table::SKILL_ARRAY>(b.at("SKILL"));
    rows += Parse<Table::STORY_ARRAY>(b.at("STORY"));
    rows += Parse<Table::MONSTER_GROUP_ARRAY>(b.at("MONSTER_GROUP"));
    rows += Parse<Table::GAME_SEED_ARRAY>(b.at("GAME_SEED"));
    rows += Parse<Table::MAP_ARRAY>(b.at("MAP"));
    rows += Parse<Table::HOT_WAX_WEIGHT_ARRAY>(b.at("HOT_WAX_WEIGHT"));
    rows += Parse<Table::ITEM_POOL_ARRAY>(b.at("ITEM_POOL"));
    rows += Parse<Table::CONSUMABLE_POOL_ARRAY>(b.at("CONSUMABLE_POOL"));
    rows += Parse<Table::SCENE_ICON_ARRAY>(b.at("SCENE_ICON"));
    rows += Parse<Table::ATTR_TYPE_ARRAY>(b.at("ATTR_TYPE"));
    rows += Parse<Table::ATTR_NODE_ARRAY>(b.at("ATTR_NODE"));
    rows += Parse<Table::ATTR_NODE_LEV_ARRAY>(b.at("ATTR_NODE_LEV"));
    rows += Parse<Table::MACHINE_BOMB_ARRAY>(b.at("MACHINE_BOMB"));
    rows += Parse<Table::BOSS_ROOM_CREATE_MONSTER_ARRAY>(b.at("BOSS_ROOM_CREATE_MONSTER"));
    rows += Parse<Table::GUIDER_ARRAY>(b.at("GUIDER"));
    rows += Parse<Table::ACHIEVEMENT_ARRAY>(b.at("ACHIEVEMENT"));
    rows += Parse<Table::ACHIEVEMENT_AWARD_ARRAY>(b.at("ACHIEVEMENT_AWARD"));
    rows += Parse<Table::ITEM_GROUP_ARRAY>(b.at("ITEM_GROUP"));
    rows += Parse<Table::ITEM_PROBABILITY_ARRAY>(b.at("ITEM_PROBABILITY"));
    rows += Parse<Table::HERO_UNLOCK_ARRAY>(b.at("HERO_UNLOCK"));
    return rows;
}

// Any error line would mean the sample did not load as the game loads it.
void CountErrors(int* errors) {
    TblPlatform::Get().logError = [errors](const std::string&) { ++*errors; };
    TblPlatform::Get().logWarning = [](const std::string&) {};
}

void BM_LoadAllTables(benchmark::State& state) {
    const auto& bytes = SampleBytes();
    int errors = 0;
    CountErrors(&errors);
    for (auto _ : state) {
        Managers m;
        m.LoadAll(bytes);
        benchmark::DoNotOptimize(m.item.GetDictionary().size());
    }
    if (errors) state.SkipWithError("error lines while loading the sample tables");
}
BENCHMARK(BM_LoadAllTables)->Unit(benchmark::kMicrosecond);

void BM_ParseAllTables(benchmark::State& state) {
    const auto& bytes = SampleBytes();
    for (auto _ : state) benchmark::DoNotOptimize(ParseAll(bytes));
}
BENCHMARK(BM_ParseAllTables)->Unit(benchmark::kMicrosecond);

// Both in turn inside one benchmark, so the ratio compares like with like.
void BM_LoadVersusParse(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto& bytes = SampleBytes();
    int errors = 0;
    CountErrors(&errors);
    double loadSeconds = 0, parseSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Managers m;
            m.LoadAll(bytes);
            benchmark::DoNotOptimize(m.scene.GetDictionary().size());
        }
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(ParseAll(bytes));
        auto t2 = Clock::now();
        loadSeconds += std::chrono::duration<double>(t1 - t0).count();
        parseSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_us"] = loadSeconds / n * 1e6;
    state.counters["parse_us"] = parseSeconds / n * 1e6;
    state.counters["load_over_parse"] = parseSeconds > 0 ? loadSeconds / parseSeconds : 0;
    size_t total = 0;
    for (const auto& [name, b] : bytes) total += b.size();
    state.counters["bytes"] = static_cast<double>(total);
    if (errors) state.SkipWithError("error lines while loading the sample tables");
}
BENCHMARK(BM_LoadVersusParse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
