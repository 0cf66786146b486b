/*
 * Shows the player's gold and pays gold for watched advertisements, up to a daily limit. A click
 * on the cell goes through CheckADCnt and, on a mobile network, a question about data use, before
 * ShowAds starts the advertisement; its success callback pays, counts and saves. The day and the
 * count live in the current Game, so the window and its cell share them, and gold changes reach
 * the window through onGoldChange.
 */
#include "menus/UIShop.h"

#include "app/Game.h"
#include "app/GameApp.h"
#include "app/services/SDKMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "menus/MenuUtil.h"
#include "tables/QNLocalize.h"
#include "ui/ConfirmTip.h"
#include "ui/Tip.h"
#include "ui/UIGetGold.h"

namespace Tamble {

void UIShop::Awake() {
    TAMBLE_PATCH(void, "Tamble.UIShop.Awake", this);
    SingleWindow<UIShop>::Awake();
    if (engine::GameObject* list = FindChildDeep(gameObject(), "itemList")) itemList = list->transform();
    tambleGold = FindChildComponent<engine::Text>(gameObject(), "tambleGold");
}

void UIShop::OnShow() {
    TAMBLE_PATCH(void, "Tamble.UIShop.OnShow", this);
    SingleWindowCore::OnShow();
    if (itemList)
        for (engine::Transform* child : itemList->children())
            if (child->gameObject()->name == "Ad") child->gameObject()->SetActive(SDKMgr::ShowAd());
    RefreshGold();
    // Kept while the window is hidden; RefreshGold ignores changes then.
    if (const auto& game = Game::current()) {
        // Connected at each showing because the current game may be another one by then; removing
        // first keeps repeated showings from stacking handlers.
        game->onGoldChange.Remove(this, "RefreshGold");
        game->onGoldChange.Add(this, "RefreshGold", [self = engine::Ref<UIShop>(this)] {
            if (self) self->RefreshGold();
        });
    }
}

void UIShop::RefreshGold() {
    TAMBLE_PATCH(void, "Tamble.UIShop.RefreshGold", this);
    if (!IsVisible()) return;
    if (const auto& game = Game::current()) MenuUtil::SetText(tambleGold.get(), std::to_string(game->gold()));
}

void UIShop::OnClickClose() {
    TAMBLE_PATCH(void, "Tamble.UIShop.OnClickClose", this);
    Hide();
}

void UIShopItem::Start() {
    TAMBLE_PATCH(void, "Tamble.UIShopItem.Start", this);
    if (!tambleMoneyCnt) tambleMoneyCnt = FindChildComponent<engine::Text>(gameObject(), "TambleMoneyCnt");
    RefreshData();
}

void UIShopItem::RefreshData() {
    TAMBLE_PATCH(void, "Tamble.UIShopItem.RefreshData", this);
    // Comes first because it may start a new day and zero the count that is read below.
    CheckADCnt();
    const auto& game = Game::current();
    const bool first = !game || game->todayAd2GoldCnt == 0;
    // These texts repeat AD_GET_GOLD_CNT_1 and AD_GET_GOLD_CNT_N, so a change of the amounts has
    // to be made in both places.
    MenuUtil::SetText(tambleMoneyCnt.get(), first ? "200" : "100");
}

bool UIShopItem::CheckADCnt() {
    TAMBLE_PATCH(bool, "Tamble.UIShopItem.CheckADCnt", this);
    const auto& game = Game::current();
    if (!game) return false;
    const std::string today = MenuUtil::Today();
    // Any other date starts a new day, one in the past too; the next save keeps it.
    if (game->lastAd2GoldTime.value_or(std::string()) != today) {
        game->lastAd2GoldTime = today;
        game->todayAd2GoldCnt = 0;
    }
    // With a limit of 5, counts 0 to 4 leave the offer open. Five payments in one day give 200 + 4
    // * 100 = 600 gold.
    return game->todayAd2GoldCnt < UIShop::AD_TO_GOLD_CNT;
}

void UIShopItem::OnClickBuy() {
    TAMBLE_PATCH(void, "Tamble.UIShopItem.OnClickBuy", this);
    if (type == ItemType::PlayAD) PlayAD();
}

void UIShopItem::PlayAD() {
    TAMBLE_PATCH(void, "Tamble.UIShopItem.PlayAD", this);
    if (!CheckADCnt()) {
        if (Tip* tip = Tip::Instance())
            tip->Show(
                QNLocalizeEx::LocalizeFormat(std::string("今日{0}次机会已用完"), UIShop::AD_TO_GOLD_CNT),
                1.5f);
        return;
    }
    SDKMgr* sdk = SDKMgr::Existing();
    // The question is asked only on a mobile network without earlier consent. A missing SDK goes
    // straight to ShowAds, which reports the failure.
    if (SDKMgr::reachability != SDKMgr::Reachability::ViaCarrierDataNetwork ||
        SDKMgr::AD_AllowCarrierDataNetworkPlayAds || !sdk) {
        ShowAds();
        return;
    }
    const std::string sceneId = sdk->Ads_SceneType2SceneID(SDKMgr::ADSceneType::AdGetGold);
    sdk->Ads_ShowAdScene(sceneId);
    engine::Ref<UIShopItem> self(this);
    ConfirmTip::Instance()->Show(
        [self] {
            // Static, so the consent holds for later advertisements too, not just for this cell.
            SDKMgr::AD_AllowCarrierDataNetworkPlayAds = true;
            if (self) self->ShowAds();
        },
        QNLocalizeEx::Localize(std::string("移动网络下观看视频需要消耗少量流量，是否继续？")), false, false,
        [sceneId] {
            if (SDKMgr* s = SDKMgr::Existing()) s->Ads_ReportAdRejected(sceneId);
        });
}

void UIShopItem::ShowAds() {
    TAMBLE_PATCH(void, "Tamble.UIShopItem.ShowAds", this);
    SDKMgr* sdk = SDKMgr::Existing();
    auto showFailed = [] { MenuUtil::Toast("无法播放广告！"); };
    if (!sdk) {
        showFailed();
        return;
    }
    engine::Ref<UIShopItem> self(this);
    // An advertisement offered while the offer was open always pays: no day or limit check here.
    auto success = [self] {
        const auto& game = Game::current();
        if (!game) return;
        // The amount is chosen before the count goes up, or the day's first payment would be 100.
        // From 50 gold and count 0 the result is 250 and count 1; the next one gives 350.
        const int32_t amount =
            game->todayAd2GoldCnt == 0 ? UIShop::AD_GET_GOLD_CNT_1 : UIShop::AD_GET_GOLD_CNT_N;
        if (SDKMgr* s = SDKMgr::Existing()) s->Analytics_Reward(amount, "看广告得坦布币");
        game->set_gold(game->gold() + amount);
        game->todayAd2GoldCnt += 1;
        Game::Save(UIShop::kAdSaveTag, false);
        UIGetGold::Instance()->Show(QNLocalizeEx::Localize(std::string("看广告获得坦布币")), amount, nullptr);
        // Only this redraw depends on the cell; the payment above goes through even if the cell is
        // gone.
        if (self) self->RefreshData();
    };
    auto failed = [] {
        ConfirmTip::Instance()->Show(
            nullptr, QNLocalizeEx::Localize(std::string("广告观看时意外中断，无法获得奖励，请重新尝试！")),
            true, false);
    };
    sdk->AD_ShowAd(SDKMgr::ADSceneType::AdGetGold, success, failed, showFailed);
}

void UIShopItem::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.UIShopItem.Visit", this, v);
    // The visitor works on an int, so the enum is copied out and back, which also takes over a
    // value the visitor has written.
    int t = static_cast<int>(type);
    v.Visit("itemType", t);
    type = static_cast<ItemType>(t);
}

}  // namespace Tamble
