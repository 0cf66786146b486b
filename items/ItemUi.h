#pragma once

#include <cstdint>
#include <string>

#include "framework/core/InterfaceSlot.h"

namespace engine {
class SpriteRenderer;
class Transform;
}  // namespace engine
namespace Table {
class ITEM;
}

namespace Tamble {

class ItemData;

// What pickups, goods, chests and item effects show through the windows above them: the shop's price
// tags, the touched item's info window, item and chest sprites, the card count on goods and the inline
// icon of an item kind in texts.
class IItemUi {
public:
    virtual ~IItemUi() = default;
    // The price tags drawn again, at the prices of now.
    virtual void RefreshPriceTags() = 0;
    // The price tag of sold goods goes.
    virtual void RemovePriceTag(ItemData& goods) = 0;
    // The info window follows the item the hero touches (or hides when none).
    virtual void RefreshItemInfo() = 0;
    virtual void LoadItemSprite(engine::SpriteRenderer* sr, const Table::ITEM* row) = 0;
    virtual void LoadSprite(engine::SpriteRenderer* sr, const std::string& bundle,
                            const std::string& asset) = 0;
    // The digits of a card's count over goods.
    virtual void AddCardNum(int value, engine::Transform* parent) = 0;
    // The inline icon of an item kind, for a text.
    virtual std::string ItemIconText(int32_t itemType, int32_t size) = 0;
};

// Without windows: nothing is shown, and the icon is the red heart's token.
class NullItemUi : public IItemUi {
public:
    void RefreshPriceTags() override;
    void RemovePriceTag(ItemData& goods) override;
    void RefreshItemInfo() override;
    void LoadItemSprite(engine::SpriteRenderer* sr, const Table::ITEM* row) override;
    void LoadSprite(engine::SpriteRenderer* sr, const std::string& bundle, const std::string& asset) override;
    void AddCardNum(int value, engine::Transform* parent) override;
    std::string ItemIconText(int32_t itemType, int32_t size) override;
};

using ItemUi = framework::InterfaceSlot<IItemUi, NullItemUi>;

}  // namespace Tamble
