/*
 * Puts two kinds of shop goods behind the common item interface and registers a factory for each.
 * Buying runs from OnPickUp into the hero's Purchase, which gets the record, the position and a
 * callback that destroys the goods' object. The advertisement offer runs from OnPickUp through a
 * confirm dialog to ShowAds, and AwardCoins is reached only from the success callback there.
 * Callbacks that can run after the component is gone hold an engine::Ref and test it before use.
 */
#include "items/ItemSell.h"

#include "app/Game.h"
#include "app/services/SDKMgr.h"
#include "dungeon/DungeonDialogs.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/script/PatchSlot.h"
#include "framework/scene/Level.h"
#include "hero/Hero.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "items/ItemData.h"
#include "items/ItemPoolManager.h"
#include "items/ItemUi.h"
#include "table.pb.h"
#include "tables/QNLocalize.h"

namespace Tamble {

namespace {
std::string Localized(const char* text) {
    return QNLocalizeEx::Localize(std::string(text));
}
}  // namespace

void ItemSell::Init(const std::shared_ptr<ItemData>& record, glm::vec3 throwStartPos, float flyTime) {
    TAMBLE_PATCH(void, "Tamble.ItemSell.Init", this, record, throwStartPos, flyTime);
    ItemBase::Init(record, throwStartPos, flyTime);
    // The mark sits on the shared record rather than on this component, so other holders of the
    // record see it too. It follows the base Init, because data is tested here after that call.
    if (data) data->sellingGoods = true;
}

void ItemSell::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemSell.LoadRes", this);
    const int32_t type = iTbl ? iTbl->item_type() : 0;
    engine::SpriteRenderer* sr = MakeSprite(type == Table::ITEM_TYPE_BOMB ? "UI/Item/bomb" : "");
    sr->transform()->SetLocalScale(glm::vec3(1.0f));
    // A card shows its number over its face; skill cards have none.
    if (type == Table::ITEM_TYPE_CARD && iTbl->effect_func() != "SKILL")
        ItemUi::Get().AddCardNum(iTbl->card_num(), sr->transform());
}

void ItemSell::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemSell.OnPickUp", this);
    HeroData* hero = Game::curHeroData();
    // collecting stays false until a purchase succeeds, so goods the hero could not buy can be
    // tried again, while a bought one cannot be bought twice.
    if (!hero || !data || collecting) return;
    engine::Ref<ItemSell> self(this);
    HeroData::Goods goods{data, transform()->position(), [self] {
                              if (self) engine::Destroy(self->gameObject());
                          }};
    // Only a paid purchase shows the gesture.
    if (!hero->Purchase(goods)) return;
    // Set before the base pick-up runs, so a second call made during it returns at the guard
    // above.
    collecting = true;
    ItemBase::OnPickUp();
}

void ItemShopAds::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemShopAds.LoadRes", this);
    MakeSprite("");
}

void ItemShopAds::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemShopAds.OnPickUp", this);
    SDKMgr* sdk = SDKMgr::Existing();
    const std::string scene =
        sdk ? sdk->Ads_SceneType2SceneID(SDKMgr::ADSceneType::ShopGetCoin) : std::string();
    // All three conditions must hold before the scene is reported as shown. The declined callback
    // reuses this flag, so a rejection is reported only after a matching show.
    const bool report = sdk && sdk->RemoteSettings_IsNowUseADFromAdsSdk() && SDKMgr::ShowAd();
    if (report) sdk->Ads_ShowAdScene(scene);
    engine::Ref<ItemShopAds> self(this);
    // sdk is a raw pointer kept until the dialog closes. Comparing it with Existing() avoids a
    // call through a manager that has since gone or been replaced.
    auto declined = [sdk, scene, report] {
        if (report && SDKMgr::Existing() == sdk) sdk->Ads_ReportAdRejected(scene);
    };
    const bool mobileData =
        SDKMgr::reachability == SDKMgr::Reachability::ViaCarrierDataNetwork;
    // Consent is kept in a static flag, so later offers skip this question and ask the general
    // one. Agreeing here leads straight to ShowAds without a second dialog.
    if (mobileData && !SDKMgr::AD_AllowCarrierDataNetworkPlayAds) {
        DungeonDialogs::Get().Confirm(
            Localized(kAskMobileData),
            [self] {
                SDKMgr::AD_AllowCarrierDataNetworkPlayAds = true;
                if (self) self->ShowAds();
            },
            declined);
        return;
    }
    DungeonDialogs::Get().Confirm(
        Localized(kAsk),
        [self] {
            if (self) self->ShowAds();
        },
        declined);
}

void ItemShopAds::ShowAds() {
    TAMBLE_PATCH(void, "Tamble.ItemShopAds.ShowAds", this);
    SDKMgr* sdk = SDKMgr::Existing();
    if (!sdk) {
        HeroServices::ShowTip(Localized(kCannotShow), 1.5f);
        return;
    }
    engine::Ref<ItemShopAds> self(this);
    // Only the first callback pays out and removes the offer. The other two just tell the player,
    // and the offer stays in the room for another try.
    sdk->AD_ShowAd(
        SDKMgr::ADSceneType::ShopGetCoin,
        [self] {
            if (!self) return;
            self->AwardCoins();
            // The record is copied out before Destroy, because Room::RemoveItem still needs it
            // once the component can no longer be relied on.
            const std::shared_ptr<ItemData> record = self->data;
            engine::Destroy(self->gameObject());
            Room::RemoveItem(record);
        },
        [] { DungeonDialogs::Get().Alert(Localized(kInterrupted)); },
        [] { HeroServices::ShowTip(Localized(kCannotShow), 1.5f); });
}

void ItemShopAds::AwardCoins() {
    TAMBLE_PATCH(void, "Tamble.ItemShopAds.AwardCoins", this);
    const int32_t n = ItemPoolManager::RandomShopAdsAwards();
    // Coins start at the hero, else at the level's centre, else at the origin.
    glm::vec3 from(0.0f);
    if (Hero* hero = Hero::instance.get())
        from = hero->transform()->position();
    else if (framework::Level* level = framework::Level::Instance.get())
        from = level->centerPos();
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    if (!room) return;
    for (int32_t i = 0; i < n; ++i) room->DropItem(Table::ITEM_TYPE_COIN, from, false);
}

}  // namespace Tamble

namespace Tamble {

void RegisterShopGoodsComponents() {
    TAMBLE_PATCH(void, "Tamble.RegisterShopGoodsComponents");
    ItemBase::RegisterKind(Room::kGoodsComponent,
                           [](engine::GameObject* go) { return go->AddComponent<ItemSell>(); });
    ItemBase::RegisterKind("ItemShopAds",
                           [](engine::GameObject* go) { return go->AddComponent<ItemShopAds>(); });
}

}  // namespace Tamble
