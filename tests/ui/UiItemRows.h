#pragma once

// The item rows the window tests of this folder share. The item table is handled once per process, so
// every test here that needs rows loads this same set, whichever runs first.
#include <cstdint>
#include <string>

#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "tests/tables/TableTestSupport.h"

namespace uigame {

inline void LoadUiItemRows() {
    if (Tamble::ItemTableManager::Instance().IsHandled()) return;
    Table::ITEM_ARRAY items;
    auto row = [&](uint32_t id, Table::ItemType type, int price = 0, const char* effect = "") {
        Table::ITEM* r = items.add_rows();
        r->set_id(id);
        r->set_item_type(type);
        r->set_price(price);
        r->set_effect_func(effect);
    };
    // The shop's price tags.
    row(104, Table::ITEM_TYPE_BOMB, 6);
    row(970001, Table::ITEM_TYPE_PASSIVE, 15);
    row(120, Table::ITEM_TYPE_CHEST_NORMAL);
    // The minimap's item icons.
    row(140, Table::ITEM_TYPE_GOLD);
    row(160, Table::ITEM_TYPE_HOT_WAX);
    row(1004, Table::ITEM_TYPE_PASSIVE_SLICE);
    row(101, Table::ITEM_TYPE_COIN);
    row(31000, Table::ITEM_TYPE_PASSIVE);
    row(103, Table::ITEM_TYPE_BATTERY);
    row(111, Table::ITEM_TYPE_RED_HEART);
    row(61003, Table::ITEM_TYPE_CARD, 0, "_2_OF_DIAMONDS");
    row(130, Table::ITEM_TYPE_MACHINE_BOMB);
    const std::string bytes = tabletest::AssetBytes(items);
    Tamble::ItemTableManager::Instance().OnResLoaded(&bytes);
}

}  // namespace uigame
