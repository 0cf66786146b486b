/*
 * Sorts item rows into lists by kind and builds from them the pools that each holder kind offers.
 * Weapons, actives, passives, trinkets and cards also produce a slice row, which goes back through
 * the same handler. Item pool rows copy ids out of the kind lists, so the items must be sorted
 * first; consumable pools keep row pointers instead. Holder kinds still empty after the last pool
 * row receive the contents of pool 0. The pool getters return references to the shared lists, so a
 * caller's changes persist.
 */
#include "tables/ItemTableManager.h"

#include "engine/script/PatchSlot.h"

#include <algorithm>

namespace Tamble {

using Table::ITEM;

// A negative unlock count keeps a row out of everything here. Active, passive, trinket and card
// rows without an effect function are counted below but join no list and get no slice; weapons
// need no effect.
void ItemTableManager::OneTblHandled(ITEM& row) {
    TAMBLE_PATCH(void, "Tamble.ItemTableManager.OneTblHandled", this, row);
    if (row.unlock_slice_count() < 0) return;
    // A slice is a copy of its item, unlock count included, so without the flag each such item
    // would be counted twice.
    if (row.unlock_slice_count() > 0 && !m_AddingSlice) ++ItemSliceCount;

    const bool hasEffect = !row.effect_func().empty();
    switch (row.item_type()) {
        case Table::ITEM_TYPE_WEAPON:
            itemEquipList.push_back(&row);
            MakeSlice(row, Table::ITEM_TYPE_WEAPON_SLICE);
            itemAPTEList.push_back(&row);
            break;
        case Table::ITEM_TYPE_ACTIVE:
        case Table::ITEM_TYPE_PASSIVE:
        case Table::ITEM_TYPE_TRINKET: {
            if (!hasEffect) return;
            auto& list = row.item_type() == Table::ITEM_TYPE_ACTIVE    ? itemActiveList
                         : row.item_type() == Table::ITEM_TYPE_PASSIVE ? itemPassiveList
                                                                       : itemTrinketList;
            list.push_back(&row);
            itemAPTEList.push_back(&row);
            // Active, passive and trinket fragments are the item kind plus 1000.
            MakeSlice(row, static_cast<Table::ItemType>(row.item_type() + 1000));
            break;
        }
        case Table::ITEM_TYPE_CARD:
            // The effect "SKILL" selects the skill card list, any other effect the plain one.
            // Cards do not join itemAPTEList.
            if (!hasEffect) return;
            (row.effect_func() == "SKILL" ? itemSkillCardList : itemCardList).push_back(&row);
            MakeSlice(row, Table::ITEM_TYPE_CARD_SLICE);
            break;
        case Table::ITEM_TYPE_ACTIVE_SLICE:
        case Table::ITEM_TYPE_PASSIVE_SLICE:
        case Table::ITEM_TYPE_TRINKET_SLICE:
        case Table::ITEM_TYPE_WEAPON_SLICE:
        case Table::ITEM_TYPE_CARD_SLICE:
            chapterToItemSliceList[static_cast<int32_t>(row.random_pool())].push_back(&row);
            break;
        default:
            break;
    }
}

// The copy needs its own id and kind before AddTable, since both decide where it is filed. The
// slice kinds reach a case that makes no further slice, which ends the recursion after one level.
void ItemTableManager::MakeSlice(const ITEM& row, Table::ItemType sliceType) {
    TAMBLE_PATCH(void, "Tamble.ItemTableManager.MakeSlice", this, row, sliceType);
    ITEM* slice = CopyRow(row);
    slice->set_id(row.id() + sliceItemIDAdd);
    slice->set_item_type(sliceType);
    slice->set_tip_ext_id(Table::ITEM_TIP_EXT_INVALID);
    // Restoring the earlier value, rather than false, keeps the flag right if a call is ever
    // nested in another.
    const bool outer = m_AddingSlice;
    m_AddingSlice = true;
    AddTable(slice);
    m_AddingSlice = outer;
}

// ---- ITEM_POOL ----

ItemPoolTableManager::ItemPoolTableManager() : ItemPool(kHoarderTypeCount) {
    TAMBLE_PATCH_CTOR("Tamble.ItemPoolTableManager.ItemPoolTableManager", this);
}

ItemPoolTableManager::ItemPoolTableManager(TblLoader* loader, ItemTableManager* items)
    : BaseTblMgr(loader), ItemPool(kHoarderTypeCount), m_Items(items) {
    TAMBLE_PATCH_CTOR("Tamble.ItemPoolTableManager.ItemPoolTableManager", this, loader, items);
}

// The item table passed to the constructor takes precedence over the shared instance.
ItemTableManager& ItemPoolTableManager::Items() {
    TAMBLE_PATCH(ItemTableManager&, "Tamble.ItemPoolTableManager.Items", this);
    return m_Items ? *m_Items : ItemTableManager::Instance();
}

std::vector<uint32_t>& ItemPoolTableManager::GetItemPool(Table::HoarderType hoarderType) {
    TAMBLE_PATCH(std::vector<uint32_t>&, "Tamble.ItemPoolTableManager.GetItemPool", this, hoarderType);
    if (hoarderType < 0 || hoarderType >= kHoarderTypeCount) {
        // Cleared on each call because the caller gets a mutable reference and may have added to
        // it.
        m_NoPool.clear();
        return m_NoPool;
    }
    return ItemPool[hoarderType];
}

std::string ItemPoolTableManager::AnalysisKey(const int64_t& key) {
    TAMBLE_PATCH(std::string, "Tamble.ItemPoolTableManager.AnalysisKey", this, key);
    return "hoarder_type=" + EnumText<Table::HoarderType>(static_cast<int32_t>(key));
}

// Ids are copied at this moment, so items sorted later do not reach a pool already built. An id
// that is both in a kind list and named by the row enters twice.
void ItemPoolTableManager::OneTblHandled(Table::ITEM_POOL& row) {
    TAMBLE_PATCH(void, "Tamble.ItemPoolTableManager.OneTblHandled", this, row);
    const int32_t kind = row.hoarder_type();
    if (kind < 0 || kind >= kHoarderTypeCount) {
        LogRowError(row, "holder kind outside 0..19; the row joins no pool");
        return;
    }
    auto& pool = ItemPool[kind];
    ItemTableManager& items = Items();
    const auto listOf = [&items](int32_t type) -> const std::vector<ITEM*>* {
        switch (type) {
            case Table::ITEM_TYPE_WEAPON:
                return &items.itemEquipList;
            case Table::ITEM_TYPE_ACTIVE:
                return &items.itemActiveList;
            case Table::ITEM_TYPE_PASSIVE:
                return &items.itemPassiveList;
            case Table::ITEM_TYPE_TRINKET:
                return &items.itemTrinketList;
            default:
                return nullptr;
        }
    };
    // The pool grows once for the row's ids.
    size_t adding = static_cast<size_t>(row.item_id_size());
    for (int32_t type : row.item_type())
        if (const auto* list = listOf(type)) adding += list->size();
    pool.reserve(pool.size() + adding);
    for (int32_t type : row.item_type()) {
        const std::vector<ITEM*>* list = listOf(type);
        if (!list) {
            LogRowError(
                row, "item kind " + EnumText<Table::ItemType>(type) + " has no item list; it adds nothing");
            continue;
        }
        for (const ITEM* item : *list) pool.push_back(item->id());
    }
    for (uint32_t id : row.item_id()) pool.push_back(id);
    // Each listed id removes one occurrence, searched from the front and across ids of earlier
    // rows too. From 5, 7, 5 a single 5 leaves 7, 5.
    for (uint32_t id : row.excludeitemlist()) {
        auto it = std::find(pool.begin(), pool.end(), id);
        if (it != pool.end()) pool.erase(it);
    }
}

// Has to wait for the last row: a pool filled from pool 0 too early would get its own row's ids on
// top. The copies are independent, so later changes to pool 0 do not reach them.
void ItemPoolTableManager::AllTblHandled() {
    TAMBLE_PATCH(void, "Tamble.ItemPoolTableManager.AllTblHandled", this);
    for (int kind = 1; kind < kHoarderTypeCount; ++kind)
        if (ItemPool[kind].empty()) ItemPool[kind] = ItemPool[0];
}

// ---- CONSUMABLE_POOL ----

ConsumablePoolTableManager::ConsumablePoolTableManager() : ConsumablePool(kHoarderTypeCount) {
    TAMBLE_PATCH_CTOR("Tamble.ConsumablePoolTableManager.ConsumablePoolTableManager", this);
}

ConsumablePoolTableManager::ConsumablePoolTableManager(TblLoader* loader)
    : BaseTblMgr(loader), ConsumablePool(kHoarderTypeCount) {
    TAMBLE_PATCH_CTOR("Tamble.ConsumablePoolTableManager.ConsumablePoolTableManager", this, loader);
}

std::vector<Table::CONSUMABLE_POOL*>& ConsumablePoolTableManager::GetConsumablePool(Table::HoarderType type) {
    TAMBLE_PATCH(std::vector<Table::CONSUMABLE_POOL*>&, "Tamble.ConsumablePoolTableManager.GetConsumablePool",
                 this, type);
    if (type < 0 || type >= kHoarderTypeCount) {
        m_NoPool.clear();
        return m_NoPool;
    }
    return ConsumablePool[type];
}

// The holder kind is in the upper 32 bits of the key and the item kind in the lower 32.
std::string ConsumablePoolTableManager::AnalysisKey(const int64_t& key) {
    TAMBLE_PATCH(std::string, "Tamble.ConsumablePoolTableManager.AnalysisKey", this, key);
    return "hoarder_type=" + EnumText<Table::HoarderType>(KeyHigh32(key)) +
           ";item_type=" + EnumText<Table::ItemType>(static_cast<int32_t>(KeyLow32(key)));
}

void ConsumablePoolTableManager::OneTblHandled(Table::CONSUMABLE_POOL& row) {
    TAMBLE_PATCH(void, "Tamble.ConsumablePoolTableManager.OneTblHandled", this, row);
    const int32_t kind = row.hoarder_type();
    if (kind < 0 || kind >= kHoarderTypeCount) {
        LogRowError(row, "holder kind outside 0..19; the row joins no pool");
        return;
    }
    ConsumablePool[kind].push_back(&row);
}

// Only the pointers are copied, so the pools share the same rows while their lists can change
// separately.
void ConsumablePoolTableManager::AllTblHandled() {
    TAMBLE_PATCH(void, "Tamble.ConsumablePoolTableManager.AllTblHandled", this);
    for (int kind = 1; kind < kHoarderTypeCount; ++kind)
        if (ConsumablePool[kind].empty()) ConsumablePool[kind] = ConsumablePool[0];
}

// ---- ITEM_GROUP ----

Table::ITEM_GROUP* ItemGroupTableManager::GetGroupByLevel(int32_t lev) {
    TAMBLE_PATCH(Table::ITEM_GROUP*, "Tamble.ItemGroupTableManager.GetGroupByLevel", this, lev);
    auto it = dicLevtoItemGroup.find(lev);
    if (it == dicLevtoItemGroup.end() || it->second.empty()) return nullptr;
    auto& list = it->second;
    const int i = TblPlatform::Get().randomRange(0, static_cast<int>(list.size()));
    Table::ITEM_GROUP* pick = list[static_cast<size_t>(i)];
    // Groups of other levels are handed out once: a level with two groups gives both in random
    // order and then null. Level 0 keeps its groups and can repeat them.
    if (lev != 0) list.erase(list.begin() + i);
    return pick;
}

// ---- ITEM_PROBABILITY ----

Table::ITEM_PROBABILITY* ItemProbabilityTableManager::GetProbabilityByTryCount(int32_t tryCount) const {
    TAMBLE_PATCH(Table::ITEM_PROBABILITY*, "Tamble.ItemProbabilityTableManager.GetProbabilityByTryCount",
                 this, tryCount);
    // Returns the row just before the first one whose id reaches the try count, which relies on
    // m_DicData running in ascending id order. With ids 1, 5 and 10, counts 2 to 5 give row 1 and
    // counts 6 to 10 give row 5. Count 1 gives null, as no row comes before, and so does 11, which
    // no id reaches.
    Table::ITEM_PROBABILITY* last = nullptr;
    for (const auto& [key, row] : m_DicData) {
        // Widening both sides to signed 64 bits keeps a negative count below every id instead of
        // turning it into a large unsigned number.
        if (static_cast<int64_t>(row->id()) >= static_cast<int64_t>(tryCount)) return last;
        last = row;
    }
    return nullptr;
}

}  // namespace Tamble
