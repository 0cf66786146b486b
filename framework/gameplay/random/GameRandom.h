#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/random/EntityPool.h"
#include "framework/random/TamblRandom.h"

namespace Table {
class GAME_SEED;
}
namespace Tamble {
class ChapterRandom;
class ChestSilverEntityPool;
}  // namespace Tamble

namespace framework {

// Root of a run's stream tree: the run's item pools, the expected item group and one chapter
// stream per chapter reached.
class GameRandom : public TamblRandom, public IRunItems {
public:
    // The root of the run being played: the newest created or reset one.
    static GameRandom* current;

    // The curated seed row of the run seed, or none. Not saved.
    const Table::GAME_SEED* stbl = nullptr;

    // Saved members.
    std::vector<std::shared_ptr<Tamble::ChapterRandom>> listChapter;
    std::shared_ptr<EntityPool> AllItemPool;
    std::shared_ptr<EntityPool> shopEntityPool;
    std::shared_ptr<EntityPool> bossRoomEntityPool;
    std::shared_ptr<EntityPool> hideRoomEntityPool;
    std::shared_ptr<EntityPool> hotWaxRoomEntityPool;
    std::shared_ptr<EntityPool> tresureEntityPool;
    std::shared_ptr<Tamble::ChestSilverEntityPool> ChestSilverEntityPool;
    std::shared_ptr<EntityPool> ChestGoldEntityPool;
    std::shared_ptr<EntityPool> MachineCoinEntityPool;
    std::shared_ptr<EntityPool> MachineHeartEntityPool;
    std::shared_ptr<EntityPool> MachineGreenCrystalEntityPool;
    std::shared_ptr<EntityPool> MachineBombEntityPool;
    std::shared_ptr<EntityPool> BossChallengeEntityPool;
    std::shared_ptr<EntityPool> ChallengeEntityPool;
    std::shared_ptr<EntityPool> TrinketEntityPool;
    std::shared_ptr<EntityPool> PassiveEntityPool;
    std::shared_ptr<EntityPool> ActiveEntityPool;
    std::shared_ptr<EntityPool> WeaponEntityPool;
    std::vector<uint32_t> ExpectItemGroup;

    // Work list the whole-run pool is built from. Not saved.
    std::vector<uint32_t> allItemList;

    // For loading: empty lists, no generator until Reset.
    GameRandom() = default;
    explicit GameRandom(int32_t seed);
    ~GameRandom() override;
    GameRandom(const GameRandom&) = delete;
    GameRandom& operator=(const GameRandom&) = delete;

    int32_t GameSeed() const { return seed; }

    // The stream of chapter `id`, creating it and every missing one below it first, in order.
    Tamble::ChapterRandom* AddChild(int32_t id);
    Tamble::ChapterRandom* GetChapterRandom(int32_t chapterIndex) const;

    bool AllItemContaintId(uint32_t id) const;
    void RemoveItem(uint32_t id);

    // After loading: replays every stream of the tree and makes this the current root.
    void Reset() override;

    // IRunItems
    std::vector<uint32_t>& ExpectedGroup() override { return ExpectItemGroup; }
    std::vector<uint32_t>& AvailableIds() override;

private:
    void MakeCurrent();
    void BuildAvailableItems();
    void BuildPools();
    void ChooseExpectedGroup();
    void ShowSeed() const;

    std::vector<uint32_t> m_NoItems;
};

}  // namespace framework
