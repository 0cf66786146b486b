/*
 * Forwards the items' UI requests to the price tag window, the item tooltip and ClientUtil's
 * loaders. It holds no state of its own; each call looks up its target afresh, and price tag
 * requests do nothing while PayInfo has no instance.
 */
#include "ui/ItemUiLink.h"

#include "engine/script/PatchSlot.h"
#include "table.pb.h"
#include "ui/ClientUtil.h"
#include "ui/ItemInfo.h"
#include "ui/PayInfo.h"

namespace Tamble {

void ItemUiLink::RefreshPriceTags() {
    TAMBLE_PATCH(void, "Tamble.ItemUiLink.RefreshPriceTags", this);
    // Shown again, the tags read the prices of now.
    if (PayInfo* w = PayInfo::Instance()) {
        w->Hide();
        w->Show();
    }
}

void ItemUiLink::RemovePriceTag(ItemData& goods) {
    TAMBLE_PATCH(void, "Tamble.ItemUiLink.RemovePriceTag", this, goods);
    if (PayInfo* w = PayInfo::Instance()) w->RemoveItem(goods);
}

void ItemUiLink::RefreshItemInfo() {
    TAMBLE_PATCH(void, "Tamble.ItemUiLink.RefreshItemInfo", this);
    // No item is passed on: the tooltip reads ItemBase::itemTouched at the moment of the call, so
    // that must be up to date first.
    ItemInfo::RefreshItem();
}

void ItemUiLink::LoadItemSprite(engine::SpriteRenderer* sr, const Table::ITEM* row) {
    TAMBLE_PATCH(void, "Tamble.ItemUiLink.LoadItemSprite", this, sr, row);
    ClientUtil::LoadItemSprite(sr, row, -1, {});
}

void ItemUiLink::LoadSprite(engine::SpriteRenderer* sr, const std::string& bundle, const std::string& asset) {
    TAMBLE_PATCH(void, "Tamble.ItemUiLink.LoadSprite", this, sr, bundle, asset);
    ClientUtil::LoadSprite(sr, bundle, asset);
}

void ItemUiLink::AddCardNum(int value, engine::Transform* parent) {
    TAMBLE_PATCH(void, "Tamble.ItemUiLink.AddCardNum", this, value, parent);
    ClientUtil::AddCardNum(value, parent);
}

std::string ItemUiLink::ItemIconText(int32_t itemType, int32_t size) {
    TAMBLE_PATCH(std::string, "Tamble.ItemUiLink.ItemIconText", this, itemType, size);
    // The interface carries the type as a plain integer, so callers must pass a Table::ItemType
    // value.
    return ClientUtil::ItemTypeToIconText(static_cast<Table::ItemType>(itemType), size);
}

}  // namespace Tamble
