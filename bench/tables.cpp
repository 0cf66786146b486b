// Loading every sample table through the managers (decode, keys, indexes, fragments) against plain
// protobuf parsing of the same bytes: both halves timed the same way in one run, one ratio.
#include <benchmark/benchmark.h>
#include <google/protobuf/arena.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ThreadCpuClock.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"
#include "tables/MonsterTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/TableCodec.h"
#include "tables/TblPlatform.h"

namespace {

using namespace Tamble;

// The JSON tables are read and encoded on the first call only; the map then lives in a function
// static for the rest of the process. If a table does not encode, the throw leaves the static
// unset, so a later call would start over. LoadAll and ParseAll look tables up by the row names
// used as keys here.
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

// One fresh set of the 26 managers on a loader of its own, made on the heap as the game makes them and let
// go in load order as the game's loader lets them go (and as the plain parse frees its arenas).
struct Managers {
    // Must stay the first member: each manager below is constructed with its address, and members
    // are initialised in declaration order.
    TblLoader loader;
    std::unique_ptr<BuffTableManager> buff = std::make_unique<BuffTableManager>(&loader);
    std::unique_ptr<HeroTableManager> hero = std::make_unique<HeroTableManager>(&loader);
    std::unique_ptr<ItemTableManager> item = std::make_unique<ItemTableManager>(&loader);
    std::unique_ptr<LocalizeWordTableManager> words = std::make_unique<LocalizeWordTableManager>(&loader);
    std::unique_ptr<MonsterTableManager> monster = std::make_unique<MonsterTableManager>(&loader);
    std::unique_ptr<SceneTableManager> scene = std::make_unique<SceneTableManager>(&loader);
    std::unique_ptr<SkillTableManager> skill = std::make_unique<SkillTableManager>(&loader);
    std::unique_ptr<StoryTableManager> story = std::make_unique<StoryTableManager>(&loader);
    std::unique_ptr<MonsterGroupTableManager> monsterGroup =
        std::make_unique<MonsterGroupTableManager>(&loader);
    std::unique_ptr<SeedTableManager> seed = std::make_unique<SeedTableManager>(&loader);
    std::unique_ptr<MapTableManager> map = std::make_unique<MapTableManager>(&loader);
    std::unique_ptr<HotWaxWeightTableManager> hotWax = std::make_unique<HotWaxWeightTableManager>(&loader);
    // Takes the raw pointer of the item manager, so item has to be declared above it; placed
    // earlier, it would read a unique_ptr not yet constructed.
    std::unique_ptr<ItemPoolTableManager> itemPool =
        std::make_unique<ItemPoolTableManager>(&loader, item.get());
    std::unique_ptr<ConsumablePoolTableManager> consumable =
        std::make_unique<ConsumablePoolTableManager>(&loader);
    std::unique_ptr<SceneIconTableManager> sceneIcon = std::make_unique<SceneIconTableManager>(&loader);
    std::unique_ptr<AttrTypeTableManager> attrType = std::make_unique<AttrTypeTableManager>(&loader);
    std::unique_ptr<AttrNodeTableManager> attrNode = std::make_unique<AttrNodeTableManager>(&loader);
    std::unique_ptr<AttrNodeLevTableManager> attrNodeLev = std::make_unique<AttrNodeLevTableManager>(&loader);
    std::unique_ptr<MachineBombTableManager> machine = std::make_unique<MachineBombTableManager>(&loader);
    std::unique_ptr<BossRoomCreateMonsterTableManager> bossRoom =
        std::make_unique<BossRoomCreateMonsterTableManager>(&loader);
    std::unique_ptr<GuiderTableManager> guider = std::make_unique<GuiderTableManager>(&loader);
    std::unique_ptr<AchievementTableManager> achievement = std::make_unique<AchievementTableManager>(&loader);
    std::unique_ptr<AchievementAwardTableManager> award =
        std::make_unique<AchievementAwardTableManager>(&loader);
    std::unique_ptr<ItemGroupTableManager> itemGroup = std::make_unique<ItemGroupTableManager>(&loader);
    std::unique_ptr<ItemProbabilityTableManager> probability =
        std::make_unique<ItemProbabilityTableManager>(&loader);
    std::unique_ptr<HeroUnlockTableManager> heroUnlock = std::make_unique<HeroUnlockTableManager>(&loader);

    Managers() = default;
    // The managers were given the address of this object's loader, so a set may not change place.
    // Declaring the copy operations also keeps the compiler from supplying moves.
    Managers(const Managers&) = delete;
    Managers& operator=(const Managers&) = delete;
    // Without this body the members would go in reverse order of declaration. Each resets them
    // front to back instead; the implicit destruction that follows finds empty pointers, and the
    // loader goes last.
    ~Managers() {
        Each([](auto& m) { m.reset(); });
    }

    // Hands f every manager's unique_ptr by reference, in load order. The pointer types differ, so
    // f has to be generic (auto&). A manager added as a member but not here would be missed by
    // RowCount and AllHandled, and would be freed after all the others.
    template <class F>
    void Each(F f) {
        f(buff);
        f(hero);
        f(item);
        f(words);
        f(monster);
        f(scene);
        f(skill);
        f(story);
        f(monsterGroup);
        f(seed);
        f(map);
        f(hotWax);
        f(itemPool);
        f(consumable);
        f(sceneIcon);
        f(attrType);
        f(attrNode);
        f(attrNodeLev);
        f(machine);
        f(bossRoom);
        f(guider);
        f(achievement);
        f(award);
        f(itemGroup);
        f(probability);
        f(heroUnlock);
    }
    // Counts dictionary entries after the load, not rows in the encoded bytes, so the result can
    // be higher than what ParseAll counts.
    size_t RowCount() {
        size_t n = 0;
        Each([&](auto& m) { n += m->GetDictionary().size(); });
        return n;
    }
    // One unhandled manager makes the result false; the && then skips IsHandled on those that
    // follow.
    bool AllHandled() {
        bool ok = true;
        Each([&](auto& m) { ok = ok && m->IsHandled(); });
        return ok;
    }

    // Follows the order of Each, with item loaded ahead of itemPool, which was built on it. The
    // at() lookups throw on an absent name, so a renamed table stops the run instead of being left
    // out of the timing. The managers receive pointers to the strings in b, which SampleBytes
    // keeps alive beyond any set of managers.
    void LoadAll(const std::map<std::string, std::string>& b) {
        buff->OnResLoaded(&b.at("BUFF"));
        hero->OnResLoaded(&b.at("HERO"));
        item->OnResLoaded(&b.at("ITEM"));
        words->OnResLoaded(&b.at("LOCALIZE_WORD"));
        monster->OnResLoaded(&b.at("MONSTER"));
        scene->OnResLoaded(&b.at("SCENE"));
        skill->OnResLoaded(&b.at("SKILL"));
        story->OnResLoaded(&b.at("STORY"));
        monsterGroup->OnResLoaded(&b.at("MONSTER_GROUP"));
        seed->OnResLoaded(&b.at("GAME_SEED"));
        map->OnResLoaded(&b.at("MAP"));
        hotWax->OnResLoaded(&b.at("HOT_WAX_WEIGHT"));
        itemPool->OnResLoaded(&b.at("ITEM_POOL"));
        consumable->OnResLoaded(&b.at("CONSUMABLE_POOL"));
        sceneIcon->OnResLoaded(&b.at("SCENE_ICON"));
        attrType->OnResLoaded(&b.at("ATTR_TYPE"));
        attrNode->OnResLoaded(&b.at("ATTR_NODE"));
        attrNodeLev->OnResLoaded(&b.at("ATTR_NODE_LEV"));
        machine->OnResLoaded(&b.at("MACHINE_BOMB"));
        bossRoom->OnResLoaded(&b.at("BOSS_ROOM_CREATE_MONSTER"));
        guider->OnResLoaded(&b.at("GUIDER"));
        achievement->OnResLoaded(&b.at("ACHIEVEMENT"));
        award->OnResLoaded(&b.at("ACHIEVEMENT_AWARD"));
        itemGroup->OnResLoaded(&b.at("ITEM_GROUP"));
        probability->OnResLoaded(&b.at("ITEM_PROBABILITY"));
        heroUnlock->OnResLoaded(&b.at("HERO_UNLOCK"));
    }
};

// Plain parsing: each table into a fresh message in an arena of its own, sized as a load sizes it. The
// arenas stay until every table is parsed and then go together, as a load keeps its tables' arenas until
// its managers go, so that both sides parse into the same kind of memory (a parse that freed each arena
// at once would reuse the block it just freed, warm in the cache, where a load's heap keeps growing).
using Arenas = std::vector<std::unique_ptr<google::protobuf::Arena>>;

// Adds the table's row count to rows only when the parse succeeds. The arena goes into arenas
// first, so it stays there until the caller's vector goes, even after a failure.
template <class Array>
bool Parse(const std::string& bytes, size_t& rows, Arenas& arenas) {
    google::protobuf::ArenaOptions options;
    // Twice the encoded size, held between 4 KiB and 256 KiB: 1,000 bytes give 2,000, raised to
    // 4,096; 50,000 give 100,000; 200,000 give 400,000, cut to 262,144.
    options.start_block_size = std::clamp<size_t>(bytes.size() * 2, 4096, 256 * 1024);
    options.max_block_size = 256 * 1024;
    auto& arena = arenas.emplace_back(std::make_unique<google::protobuf::Arena>(options));
    // The arena owns the message, so it is never deleted by hand; it goes when the arena does.
    auto* a = google::protobuf::Arena::CreateMessage<Array>(arena.get());
    // The first three bytes of an encoded table are not part of the protobuf message and are
    // stepped over. The input must be at least three bytes long, because size() - 3 is unsigned.
    if (!a->ParseFromArray(bytes.data() + 3, static_cast<int>(bytes.size() - 3))) return false;
    rows += static_cast<size_t>(a->rows_size());
    return true;
}

// Rows parsed, or 0 when any table failed to parse.
size_t ParseAll(const std::map<std::string, std::string>& b) {
    size_t rows = 0;
    Arenas arenas;
    // One slot for each table parsed below, so the vector does not reallocate in the middle of the
    // timed parse.
    arenas.reserve(26);
    // The && chain stops at the first table that fails, leaving the later ones unparsed and rows
    // holding a partial sum.
    const bool ok =
        Parse<Table::BUFF_ARRAY>(b.at("BUFF"), rows, arenas) &&
        Parse<Table::HERO_ARRAY>(b.at("HERO"), rows, arenas) &&
        Parse<Table::ITEM_ARRAY>(b.at("ITEM"), rows, arenas) &&
        Parse<Table::LOCALIZE_WORD_ARRAY>(b.at("LOCALIZE_WORD"), rows, arenas) &&
        Parse<Table::MONSTER_ARRAY>(b.at("MONSTER"), rows, arenas) &&
        Parse<Table::SCENE_ARRAY>(b.at("SCENE"), rows, arenas) &&
        Parse<Table::SKILL_ARRAY>(b.at("SKILL"), rows, arenas) &&
        Parse<Table::STORY_ARRAY>(b.at("STORY"), rows, arenas) &&
        Parse<Table::MONSTER_GROUP_ARRAY>(b.at("MONSTER_GROUP"), rows, arenas) &&
        Parse<Table::GAME_SEED_ARRAY>(b.at("GAME_SEED"), rows, arenas) &&
        Parse<Table::MAP_ARRAY>(b.at("MAP"), rows, arenas) &&
        Parse<Table::HOT_WAX_WEIGHT_ARRAY>(b.at("HOT_WAX_WEIGHT"), rows, arenas) &&
        Parse<Table::ITEM_POOL_ARRAY>(b.at("ITEM_POOL"), rows, arenas) &&
        Parse<Table::CONSUMABLE_POOL_ARRAY>(b.at("CONSUMABLE_POOL"), rows, arenas) &&
        Parse<Table::SCENE_ICON_ARRAY>(b.at("SCENE_ICON"), rows, arenas) &&
        Parse<Table::ATTR_TYPE_ARRAY>(b.at("ATTR_TYPE"), rows, arenas) &&
        Parse<Table::ATTR_NODE_ARRAY>(b.at("ATTR_NODE"), rows, arenas) &&
        Parse<Table::ATTR_NODE_LEV_ARRAY>(b.at("ATTR_NODE_LEV"), rows, arenas) &&
        Parse<Table::MACHINE_BOMB_ARRAY>(b.at("MACHINE_BOMB"), rows, arenas) &&
        Parse<Table::BOSS_ROOM_CREATE_MONSTER_ARRAY>(b.at("BOSS_ROOM_CREATE_MONSTER"), rows, arenas) &&
        Parse<Table::GUIDER_ARRAY>(b.at("GUIDER"), rows, arenas) &&
        Parse<Table::ACHIEVEMENT_ARRAY>(b.at("ACHIEVEMENT"), rows, arenas) &&
        Parse<Table::ACHIEVEMENT_AWARD_ARRAY>(b.at("ACHIEVEMENT_AWARD"), rows, arenas) &&
        Parse<Table::ITEM_GROUP_ARRAY>(b.at("ITEM_GROUP"), rows, arenas) &&
        Parse<Table::ITEM_PROBABILITY_ARRAY>(b.at("ITEM_PROBABILITY"), rows, arenas) &&
        Parse<Table::HERO_UNLOCK_ARRAY>(b.at("HERO_UNLOCK"), rows, arenas);
    // The partial sum is dropped on failure. Zero therefore stands for failure, and a sample
    // without a single row would read the same way.
    return ok ? rows : 0;
}

// Any error line would mean the sample did not load as the game loads it.
void CountErrors(int* errors) {
    // The hooks belong to the shared TblPlatform object, so they replace whatever was set before.
    // The handler keeps the pointer, not a copy of the count, so the counter has to outlive the
    // loads that may log.
    TblPlatform::Get().logError = [errors](const std::string&) { ++*errors; };
    // Warnings are dropped: they neither print nor fail the benchmark.
    TblPlatform::Get().logWarning = [](const std::string&) {};
}

// One iteration loads and parses once each, in alternating order so that neither half always runs on
// the caches the other left; each half includes freeing what it made.
void BM_LoadVersusParse(benchmark::State& state) {
    using Clock = bench::ThreadCpuClock;
    // Fetched ahead of the loop, so reading and encoding the JSON falls outside both timed halves.
    const auto& bytes = SampleBytes();
    int errors = 0;
    CountErrors(&errors);
    double loadSeconds = 0, parseSeconds = 0;
    size_t parsedRows = 0, loadedRows = 0;
    bool allHandled = true;
    bool loadFirst = true;
    auto load = [&] {
        const auto t0 = Clock::now();
        {
            // The inner scope ends before the clock is read again, which puts the managers'
            // destruction inside the measured time. The row count and the handled check are timed
            // too.
            Managers m;
            m.LoadAll(bytes);
            loadedRows = m.RowCount();
            // Sticky across iterations: one bad load fails the run even if later ones succeed,
            // whereas loadedRows keeps just the latest count.
            allHandled = allHandled && m.AllHandled();
        }
        loadSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto parse = [&] {
        const auto t0 = Clock::now();
        // The arenas are local to ParseAll, so they are already freed when it returns and their
        // release is part of this half.
        parsedRows = ParseAll(bytes);
        benchmark::DoNotOptimize(parsedRows);
        parseSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        if (loadFirst) {
            load();
            parse();
        } else {
            parse();
            load();
        }
        // Iterations run load-parse, parse-load, load-parse and so on; with an odd count one order
        // runs once more than the other.
        loadFirst = !loadFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_us"] = loadSeconds / n * 1e6;
    state.counters["parse_us"] = parseSeconds / n * 1e6;
    // Both sums cover the same iterations, so the count cancels out: 0.6 s of loading against 0.2
    // s of parsing gives 3. It is 0 when no parse time was measured.
    state.counters["load_over_parse"] = parseSeconds > 0 ? loadSeconds / parseSeconds : 0;
    size_t total = 0;
    // Whole encoded sizes, including the three leading bytes of each table that Parse skips.
    for (const auto& [name, b] : bytes) total += b.size();
    state.counters["bytes"] = static_cast<double>(total);
    state.counters["rows"] = static_cast<double>(loadedRows);
    // Tested first because the row comparison below cannot catch it: with parsedRows at 0, no
    // unsigned loadedRows is smaller.
    if (parsedRows == 0)
        state.SkipWithError("a sample table did not parse");
    else if (errors)
        state.SkipWithError("error lines while loading the sample tables");
    else if (!allHandled || loadedRows < parsedRows)
        state.SkipWithError("the managers did not take in every parsed row");  // items add fragment rows
}
// The time the library reports for an iteration covers both halves together; the separate figures
// are in the counters.
BENCHMARK(BM_LoadVersusParse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
