/*
 * Indexes the item-related tables as they load. For each row, TblMgr::AddTable takes the key from
 * GetKey, puts the row in the dictionary and then calls OneTblHandled, where several managers also
 * sort rows into lists or pools; AllTblHandled follows after the last row. Until a table is
 * loaded, or when its file is missing or cannot be decoded, its dictionary stays empty. Row
 * pointers taken from here are valid only as long as the manager that keeps the rows.
 */
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "table.pb.h"
#include "tables/TblMgr.h"

namespace Tamble {

// ITEM rows with the lists runs draw from, and a fragment row made for every
// item that can be unlocked by fragments.
class ItemTableManager : public BaseTblMgr<Table::ITEM_ARRAY, Table::ITEM, uint32_t, ItemTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    static constexpr uint32_t sliceItemIDAdd = 1000000;
    // Rows kept for one row of the file: the row and at most one fragment.
    static constexpr size_t kRowsPerTableRow = 2;
    // Takes the offset off: 1000123 gives 123. The id must be at least 1000000, since the unsigned
    // subtraction wraps a smaller one round to a huge number.
    static uint32_t GetSliceItemId(uint32_t id) {
        TAMBLE_PATCH(uint32_t, "Tamble.ItemTableManager.GetSliceItemId", id);
        return id - sliceItemIDAdd;
    }

    std::vector<Table::ITEM*> itemEquipList;
    std::vector<Table::ITEM*> itemActiveList;
    std::vector<Table::ITEM*> itemPassiveList;
    std::vector<Table::ITEM*> itemTrinketList;
    std::vector<Table::ITEM*> itemCardList;
    std::vector<Table::ITEM*> itemSkillCardList;
    std::vector<Table::ITEM*> itemAPTEList;
    std::map<int32_t, std::vector<Table::ITEM*>> chapterToItemSliceList;
    int32_t ItemSliceCount = 0;

protected:
    uint32_t GetKey(const Table::ITEM& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.ItemTableManager.GetKey", this, row);
        return row.id();
    }
    // Also reached by a row whose id is already taken: the dictionary keeps the first row and logs
    // the repeat, which still arrives here.
    void OneTblHandled(Table::ITEM& row) override;

private:
    void MakeSlice(const Table::ITEM& row, Table::ItemType sliceType);

    // AddTable runs OneTblHandled for rows the manager makes itself too, so adding one from inside
    // that hook enters the hook again.
    bool m_AddingSlice = false;
};

// Id pool per holder kind (20 lists, one per HoarderType number).
class ItemPoolTableManager
    : public BaseTblMgr<Table::ITEM_POOL_ARRAY, Table::ITEM_POOL, int64_t, ItemPoolTableManager> {
public:
    static constexpr int kHoarderTypeCount = 20;

    ItemPoolTableManager();
    ItemPoolTableManager(TblLoader* loader, ItemTableManager* items);

    std::vector<std::vector<uint32_t>> ItemPool;

    // The manager's own list of that holder kind; an empty list outside 0..19.
    std::vector<uint32_t>& GetItemPool(Table::HoarderType hoarderType);

protected:
    // A second row of the same holder kind counts as a repeated key: it is logged and does not
    // replace the first.
    int64_t GetKey(const Table::ITEM_POOL& row) override {
        TAMBLE_PATCH(int64_t, "Tamble.ItemPoolTableManager.GetKey", this, row);
        return row.hoarder_type();
    }
    std::string AnalysisKey(const int64_t& key) override;
    void OneTblHandled(Table::ITEM_POOL& row) override;
    // Runs once all rows have been through OneTblHandled, but not when the file could not be
    // decoded. A standard exception from here is logged and the table still counts as handled.
    void AllTblHandled() override;

private:
    ItemTableManager& Items();

    ItemTableManager* m_Items = nullptr;
    std::vector<uint32_t> m_NoPool;
};

// Weighted consumable rows per holder kind.
class ConsumablePoolTableManager : public BaseTblMgr<Table::CONSUMABLE_POOL_ARRAY, Table::CONSUMABLE_POOL,
                                                     int64_t, ConsumablePoolTableManager> {
public:
    static constexpr int kHoarderTypeCount = 20;

    ConsumablePoolTableManager();
    explicit ConsumablePoolTableManager(TblLoader* loader);

    // Holder kind in the upper 32 bits, item type in the lower: (3, 5) gives 3 * 2^32 + 5 =
    // 12884901893. The item type must not be negative, because it is widened with its sign and
    // would fill the upper half with ones.
    static int64_t MakeKey(int32_t hoarderType, int32_t itemType) {
        TAMBLE_PATCH(int64_t, "Tamble.ConsumablePoolTableManager.MakeKey", hoarderType, itemType);
        return PackHigh32Low32(hoarderType, itemType);
    }

    std::vector<std::vector<Table::CONSUMABLE_POOL*>> ConsumablePool;

    std::vector<Table::CONSUMABLE_POOL*>& GetConsumablePool(Table::HoarderType type);

protected:
    // With the item type in the key, one holder kind can have a row for each item type.
    int64_t GetKey(const Table::CONSUMABLE_POOL& row) override {
        TAMBLE_PATCH(int64_t, "Tamble.ConsumablePoolTableManager.GetKey", this, row);
        return MakeKey(row.hoarder_type(), row.item_type());
    }
    std::string AnalysisKey(const int64_t& key) override;
    void OneTblHandled(Table::CONSUMABLE_POOL& row) override;
    void AllTblHandled() override;

private:
    std::vector<Table::CONSUMABLE_POOL*> m_NoPool;
};

class ItemGroupTableManager
    : public BaseTblMgr<Table::ITEM_GROUP_ARRAY, Table::ITEM_GROUP, uint32_t, ItemGroupTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    std::map<int32_t, std::vector<Table::ITEM_GROUP*>> dicLevtoItemGroup;

    // A random group of that level (engine random, not a run stream); groups of
    // levels other than 0 are taken out once picked.
    Table::ITEM_GROUP* GetGroupByLevel(int32_t lev);

protected:
    uint32_t GetKey(const Table::ITEM_GROUP& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.ItemGroupTableManager.GetKey", this, row);
        return row.id();
    }
    void OneTblHandled(Table::ITEM_GROUP& row) override {
        TAMBLE_PATCH(void, "Tamble.ItemGroupTableManager.OneTblHandled", this, row);
        // The first row of a level creates its list. The address stays good because the row sits
        // in an arena the manager holds on to.
        dicLevtoItemGroup[row.lev()].push_back(&row);
    }
};

class ItemProbabilityTableManager : public BaseTblMgr<Table::ITEM_PROBABILITY_ARRAY, Table::ITEM_PROBABILITY,
                                                      uint32_t, ItemProbabilityTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    Table::ITEM_PROBABILITY* GetProbabilityByTryCount(int32_t tryCount) const;

protected:
    uint32_t GetKey(const Table::ITEM_PROBABILITY& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.ItemProbabilityTableManager.GetKey", this, row);
        return row.id();
    }
};

class MachineBombTableManager
    : public BaseTblMgr<Table::MACHINE_BOMB_ARRAY, Table::MACHINE_BOMB, uint32_t, MachineBombTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    // Needed because the base's GetKey returns 0 for every row, which would turn all rows after
    // the first into repeated keys.
    uint32_t GetKey(const Table::MACHINE_BOMB& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.MachineBombTableManager.GetKey", this, row);
        return row.id();
    }
};

}  // namespace Tamble
