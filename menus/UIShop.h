#pragma once

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The shop window of the home screen: the gold and the advertisement cell.
class UIShop : public SingleWindow<UIShop> {
public:
    static constexpr int32_t AD_TO_GOLD_CNT = 5;
    static constexpr int32_t AD_GET_GOLD_CNT_1 = 200;
    static constexpr int32_t AD_GET_GOLD_CNT_N = 100;
    static constexpr const char* kAdSaveTag = "UIShop.Ad2Gold";

    engine::Ref<engine::Transform> itemList;
    engine::Ref<engine::Text> tambleGold;

    void Awake() override;
    void OnShow() override;
    void RefreshGold();
    void OnClickClose();

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.UIShop.AniType", this);
        return WinAniType::ScaleBig2Small;
    }
};

// One cell of the shop; the advertisement cell pays gold for a watched advertisement.
class UIShopItem : public engine::MonoBehaviour {
public:
    enum class ItemType { PlayAD = 0 };
    ItemType type = ItemType::PlayAD;
    engine::Ref<engine::Text> tambleMoneyCnt;

    void Start() override;
    void RefreshData();
    // The day rule: a new date starts the count again. True while the offer is open.
    bool CheckADCnt();
    void OnClickBuy();
    void PlayAD();
    void ShowAds();
    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace Tamble
