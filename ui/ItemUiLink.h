#pragma once

#include "items/ItemUi.h"

namespace Tamble {

// The items' calls into the windows: the shop's price tags, the info window and the UI's sprite and
// icon loaders. The game's start-up installs it.
class ItemUiLink final : public IItemUi {
public:
    void RefreshPriceTags() override;
    void RemovePriceTag(ItemData& goods) override;
    void RefreshItemInfo() override;
    void LoadItemSprite(engine::SpriteRenderer* sr, const Table::ITEM* row) override;
    void LoadSprite(engine::SpriteRenderer* sr, const std::string& bundle, const std::string& asset) override;
    void AddCardNum(int value, engine::Transform* parent) override;
    std::string ItemIconText(int32_t itemType, int32_t size) override;
};

}  // namespace Tamble
