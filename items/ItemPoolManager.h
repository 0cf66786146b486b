#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "framework/stats/OrderedMap.h"
#include "items/ItemSliceData.h"

namespace Table {
class CONSUMABLE_POOL;
}
namespace framework {
class EntityPool;
class MachineEntityRandom;
}

namespace Tamble {

class Game;
class ItemData;

// The run's item pools that live outside the random stream tree (saved with the hero record),
// the process-wide extra consumable weights, and the weighted consumable draw every drop uses.
class ItemPoolManager {
public:
    struct ValueAndWeight {
        int32_t val = 0;
        int32_t weight = 0;
    };
    // A bounded draw, both ends included (a seeded stream's Next(min, max)).
    using DrawFn = std::function<int32_t(int32_t min, int32_t max)>;

    static constexpr uint32_t BREACKFAST_ID = 31000;
    static constexpr uint32_t LEVEL_CONFIG_ITEM_ID = 999999;
    static constexpr uint32_t LEVEL_CONFIG_CONSUMABLE_ID = 999998;
    static constexpr uint32_t ADD_CRIT_ID = 31997;
    static constexpr uint32_t ADD_LUCKY_ID = 31998;
    static constexpr uint32_t ADD_ATTACK_ID = 31999;
    static constexpr uint32_t DUN_MONSTER_ID_1 = 100061;
    static constexpr uint32_t DUN_MONSTER_ID_2 = 200061;
    static constexpr uint32_t WEAPON_BASE = 22011;
    static constexpr uint32_t kStartWeaponFallback = 21001;
    static constexpr uint32_t kFirstEquipItem = 21014;
    static inline const std::vector<ValueAndWeight> shopAdsAwardsPool{{2, 5},  {3, 20}, {4, 50},
                                                                     {5, 20}, {10, 3}, {15, 1}};

    // Extra consumable weights by item type, added and removed by item effects (process-wide).
    static inline std::vector<ValueAndWeight> additionConsumablePool;
    // The merged draw list of a run with extra weights: private rows (item type, weight).
    static inline std::vector<ValueAndWeight> CacheConsumablePool;
    static inline bool CacheInit = false;

    // Builds the run's pools from the item tables and the player's fragment counters.
    void Init(const Game& game);
    int32_t passiveItemCount() const;

    static void addWeight(int32_t type, int32_t weight);
    static void removeWeight(int32_t type, int32_t weight);
    // The displayed chance of a consumable type: the NORMAL pool's rows plus the extra weights.
    static int32_t getWeight(int32_t type);
    static int32_t getTotalWeight();
    static float getWeightPercent(int32_t type, int32_t weight);
    // Draw weight of a pool row: its weight, +15 for the type the current chapter favours.
    static int32_t GetWeight(int32_t itemType, int32_t itemWeight);

    // The weighted consumable draw, dropped into the current room; null when nothing drops.
    static std::shared_ptr<ItemData> DropConsumable(glm::vec3 position,
                                                    const std::vector<Table::CONSUMABLE_POOL*>* pool,
                                                    const DrawFn& draw, bool goods);
    static std::shared_ptr<ItemData> DropConsumable_Card(glm::vec3 position, const DrawFn& draw, bool good);
    static std::shared_ptr<ItemData> DropConsumable_All(glm::vec3 position, const DrawFn& draw,
                                                        const std::vector<int32_t>& exceptTypes);
    static std::shared_ptr<ItemData> DropConsumable_All_Expect(glm::vec3 position, const DrawFn& draw,
                                                               const std::vector<int32_t>& expectedTypes);
    // ---- drop entry points by holder kind: each names its pool, its stream and whether it sells ----
    static void DropConsumable_NormalRoom(glm::vec3 position);
    static void DropConsumable_Shop(glm::vec3 position);
    static std::shared_ptr<ItemData> DropConsumable_Level(glm::vec3 position);
    static std::shared_ptr<ItemData> DropConsumable_BossRoom(glm::vec3 position);
    static std::shared_ptr<ItemData> DropConsumable_BossChallenge(glm::vec3 position);
    static std::shared_ptr<ItemData> DropConsumable_Challenge(glm::vec3 position);
    static std::shared_ptr<ItemData> DropConsumable_HotWaxRoom(glm::vec3 position);
    static std::shared_ptr<ItemData> DropConsumable_HideRoom(glm::vec3 position);
    static std::shared_ptr<ItemData> DropConsumable_Gamble(glm::vec3 position);
    static std::shared_ptr<ItemData> DropConsumable(glm::vec3 position, int32_t hoarderType);
    static void DropConsumable_NormalChest(glm::vec3 position, const DrawFn& draw);
    static void DropConsumable_BronzeChest(glm::vec3 position, const DrawFn& draw);
    static std::shared_ptr<ItemData> DropConsumable_MachineCoin(glm::vec3 position, const DrawFn& draw);
    static std::shared_ptr<ItemData> DropConsumable_MachineHeart(glm::vec3 position, const DrawFn& draw);
    static std::shared_ptr<ItemData> DropConsumable_MachineGreenCrystal(glm::vec3 position, const DrawFn& draw);
    static std::shared_ptr<ItemData> DropConsumable_MachineBomb(glm::vec3 position, const DrawFn& draw);
    static std::shared_ptr<ItemData> DropConsumable_Breakable(glm::vec3 position, const DrawFn& draw);
    static std::shared_ptr<ItemData> DropConsumable_All(glm::vec3 position, const DrawFn& draw);
    // Drawn on that item's own stream.
    static std::shared_ptr<ItemData> DropConsumable_All(glm::vec3 position, ItemData& item);
    static std::shared_ptr<ItemData> DropConsumable_Card(glm::vec3 position);
    static std::shared_ptr<ItemData> DropConsumable_Card(glm::vec3 position, ItemData& item);
    // The pool's next id; no pool drops nothing.
    static std::shared_ptr<ItemData> DropItem(glm::vec3 position, framework::EntityPool* pool, bool goods);
    static std::shared_ptr<ItemData> DropItem_All(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_Level(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_Active(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_Passive(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_Trinket(glm::vec3 position);
    static uint32_t DropItem_Trinket();
    static std::shared_ptr<ItemData> DropItem_Weapon(glm::vec3 position);
    static std::shared_ptr<ItemData> DropEquip_ChestSilver(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_ChestGold(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_MachinBomb(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_MachineCoin(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_MachineHeart(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_MachineGreenCrystal(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_Machine(glm::vec3 position, framework::MachineEntityRandom& machine);
    static void DropItem_Shop(glm::vec3 position);
    // The current room stream taken as the kind's stream: its next item id.
    static std::shared_ptr<ItemData> DropItem_BossRoom(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_BossChallenge(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_Challenge(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_HotWaxRoom(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_TreasureRoom(glm::vec3 position);
    static std::shared_ptr<ItemData> DropItem_HideRoom(glm::vec3 position);

    // The one-pass weighted pick over (type, weight) rows: one draw per row; 0 for no rows.
    static int32_t PickType(const std::vector<ValueAndWeight>& rows, const DrawFn& draw);
    // The drawn list of a DropConsumable over these rows: the rows themselves without extra
    // weights, else the run's merged list brought up to date.
    static const std::vector<ValueAndWeight>& DrawList(const std::vector<ValueAndWeight>& rows);
    // Batteries early on and bombs before the bomb is unlocked become half red hearts.
    static int32_t Substitute(int32_t type, bool goods);
    // The next id of the run's passive pool, not dropped.
    static uint32_t DropItem_Passive();
    // One of the three attribute items, by the engine's unseeded random.
    static uint32_t DropItem_Attribute();
    static uint32_t RandomSlice();
    static void RandomDropSlice(glm::vec3 position);
    static int32_t RandomShopAdsAwards();
    // A random weapon with an active skill, taken out of equipment pool 1.
    uint32_t GetStartWeaponId();
    static uint32_t FirstEquipItem() {
        TAMBLE_PATCH(uint32_t, "Tamble.ItemPoolManager.FirstEquipItem");
        return kFirstEquipItem;
    }

    // Process-wide state back to what a new process has (tests).
    static void ResetStatics();

    framework::OrderedMap<uint32_t, std::vector<uint32_t>> equipPoolDic;
    int32_t equipDropCount = 0;
    framework::OrderedMap<int32_t, std::vector<uint32_t>> chapterToItemSliceList;
    std::vector<uint32_t> cardItemPool;
    std::vector<uint32_t> skillCardItemPool;

private:
    static std::shared_ptr<ItemData> Drop(uint32_t id, glm::vec3 position, bool goods);
};

}  // namespace Tamble
