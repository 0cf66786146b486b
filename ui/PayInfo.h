#pragma once

#include <memory>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "ui/SingleWindow.h"

namespace Tamble {

class ItemData;

// The price tags above the goods of a shop room. The first show in a shop decides, once, whether
// one item of the room is offered at half price; the decision is kept in the item records.
class PayInfo : public SingleWindow<PayInfo> {
public:
    struct Tag {
        std::shared_ptr<ItemData> item;
        engine::Ref<engine::GameObject> go;
    };
    static constexpr const char* kDiscountText = "(打折)";
    static constexpr float kDiscountChance = 0.3f;

    // The tag template, a hidden child of "Window" with a text child "text".
    engine::Ref<engine::GameObject> priceTemplate;
    // The tags drawn, in the order of the room's list.
    std::vector<Tag> itemPriceDic;

    void Awake() override;
    void OnShow() override;
    void RemoveItem(const ItemData& item);
    void Clear();
    void AddItem(const std::shared_ptr<ItemData>& item);
    // Keeps every tag over its goods as the camera follows the hero.
    void LateUpdate() override;
    void Visit(engine::FieldVisitor& visitor) override;

    // The half-price decision over a room's list: when its first record is undecided, one uniform
    // value below 0.3 picks an index over all records (goods or not), else none is discounted.
    // True when it decided (and the run should be saved).
    static bool CheckDiscountFlag(const std::vector<std::shared_ptr<ItemData>>& items);
    // "x{0}{1}": the price and, for the discounted item, the localised discount mark.
    static std::string PriceText(ItemData& item);

private:
    void Place(const Tag& tag);
    engine::GameObjectRef templateRef_;
};

}  // namespace Tamble
