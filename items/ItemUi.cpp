/*
 * Implements the item display interface for running without windows. Each method reports its
 * interface name to framework::NullCalled and draws nothing, so callers can go through
 * ItemUi::Get() without first asking whether windows exist. The reported names are plain strings
 * and have to be changed by hand together with the methods.
 */
#include "items/ItemUi.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

void NullItemUi::RefreshPriceTags() {
    TAMBLE_PATCH(void, "Tamble.NullItemUi.RefreshPriceTags", this);
    framework::NullCalled("IItemUi::RefreshPriceTags");
}

void NullItemUi::RemovePriceTag(ItemData& goods) {
    TAMBLE_PATCH(void, "Tamble.NullItemUi.RemovePriceTag", this, goods);
    framework::NullCalled("IItemUi::RemovePriceTag");
}

void NullItemUi::RefreshItemInfo() {
    TAMBLE_PATCH(void, "Tamble.NullItemUi.RefreshItemInfo", this);
    framework::NullCalled("IItemUi::RefreshItemInfo");
}

// Neither pointer is dereferenced here, so the sprite keeps whatever it showed before the call.
void NullItemUi::LoadItemSprite(engine::SpriteRenderer* sr, const Table::ITEM* row) {
    TAMBLE_PATCH(void, "Tamble.NullItemUi.LoadItemSprite", this, sr, row);
    framework::NullCalled("IItemUi::LoadItemSprite");
}

void NullItemUi::LoadSprite(engine::SpriteRenderer* sr, const std::string& bundle, const std::string& asset) {
    TAMBLE_PATCH(void, "Tamble.NullItemUi.LoadSprite", this, sr, bundle, asset);
    framework::NullCalled("IItemUi::LoadSprite");
}

void NullItemUi::AddCardNum(int value, engine::Transform* parent) {
    TAMBLE_PATCH(void, "Tamble.NullItemUi.AddCardNum", this, value, parent);
    framework::NullCalled("IItemUi::AddCardNum");
}

std::string NullItemUi::ItemIconText(int32_t itemType, int32_t size) {
    TAMBLE_PATCH(std::string, "Tamble.NullItemUi.ItemIconText", this, itemType, size);
    framework::NullCalled("IItemUi::ItemIconText");
    // The same token comes back for every itemType and size, so a text that embeds the icon still
    // gets something to insert.
    return "[HX]";
}

}  // namespace Tamble
