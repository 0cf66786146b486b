#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/script/PatchSlot.h"
#include "items/ItemBase.h"

namespace engine {
class Transform;
}

namespace Tamble {

// Goods for sale in a shop: bought with coins, after which the item lies where the goods stood.
class ItemSell : public ItemBase {
public:
    void Init(const std::shared_ptr<ItemData>& record, glm::vec3 throwStartPos, float flyTime) override;
    void OnPickUp() override;
    float itemRadius() const override {
        TAMBLE_PATCH(float, "Tamble.ItemSell.itemRadius", this);
        return 1.0f;
    }
    bool dropNeedFly() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemSell.dropNeedFly", this);
        return false;
    }
    void LoadRes() override;
};

// The advertisement offer: a handful of coins after a rewarded advertisement was watched.
class ItemShopAds : public ItemBase {
public:
    static constexpr const char* kAskMobileData = "移动网络下观看广告需要消耗少量流量，是否继续？";
    static constexpr const char* kAsk = "看广告有害健康！";
    static constexpr const char* kInterrupted = "广告观看时意外中断，无法获得奖励，请重新尝试！";
    static constexpr const char* kCannotShow = "无法播放广告！";

    void OnPickUp() override;
    void LoadRes() override;
    void ShowAds();
    void AwardCoins();
};

void RegisterShopGoodsComponents();

}  // namespace Tamble
