/*
 * Prices the revive when the window opens and then settles the player's choice. OnShow fixes
 * m_NeedGoldCnt for this showing, and OnGoldReborn charges that stored amount. The advertisement
 * route goes through OnAds and CheckAD and revives only from the callback of a ConfirmTip, while
 * OnCancel reports the failure and resets the run. The gold and cancel routes both end by
 * reporting the advertisement as declined.
 */
#include "ui/RebornConfirm.h"

#include "app/Game.h"
#include "app/services/QNSDK.h"
#include "app/services/SDKMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "hero/HeroServices.h"
#include "ui/ConfirmTip.h"
#include "ui/StaticTextLocalize.h"
#include "ui/Tip.h"

namespace Tamble {

namespace {

void Toast(const char* text) {
    if (Tip* tip = Tip::Instance()) tip->Show(QNLocalizeEx::Localize(std::string(text)), 1.5f);
}

// The offer's reports go to the ads service only when it is the one in use.
SDKMgr* AdsSdk() {
    SDKMgr* sdk = SDKMgr::Existing();
    return sdk && sdk->RemoteSettings_IsNowUseADFromAdsSdk() ? sdk : nullptr;
}

// Returns quietly when the ads service is not in use, so callers can report a refusal without
// checking first.
void Declined(const char* event) {
    SDKMgr* sdk = AdsSdk();
    if (!sdk) return;
    EngineAnalyticsUtil::CustomEvent_InternetReachability(event);
    sdk->Ads_ReportAdRejected(sdk->Ads_SceneType2SceneID(SDKMgr::ADSceneType::FreeReborn));
}

}  // namespace

void RebornConfirm::Awake() {
    TAMBLE_PATCH(void, "Tamble.RebornConfirm.Awake", this);
    SingleWindow<RebornConfirm>::Awake();
}

void RebornConfirm::OnShow() {
    TAMBLE_PATCH(void, "Tamble.RebornConfirm.OnShow", this);
    SingleWindowCore::OnShow();
    const auto& game = Game::current();
    const bool card = game && game->HasFreeRebornCard;
    // The price is 200 without a card: a balance of 199 is refused, 200 passes and leaves 0. With
    // a card it is 0, and OnGoldReborn then skips both the balance check and the deduction.
    m_NeedGoldCnt = card ? 0 : kRebornGold;
    if (m_RebornGold) m_RebornGold->SetText(std::to_string(m_NeedGoldCnt));
    if (Ads) Ads->SetActive(SDKMgr::ShowAd() && !card);
    if (SDKMgr* sdk = AdsSdk()) {
        sdk->Ads_ShowAdScene(sdk->Ads_SceneType2SceneID(SDKMgr::ADSceneType::FreeReborn));
        EngineAnalyticsUtil::CustomEvent_AllowCarrierData("RebornConfirm.ShowRebornConfirm");
    }
}

void RebornConfirm::OnLocalize() {
    TAMBLE_PATCH(void, "Tamble.RebornConfirm.OnLocalize", this);
    SingleWindowCore::OnLocalize();
    if (engine::Image* img = Ads ? Ads->GetComponent<engine::Image>() : nullptr) {
        ImageLocalizeAdapter adapter(img);
        QNLocalizeEx::Localize(&adapter);
    }
}

void RebornConfirm::OnGoldReborn() {
    TAMBLE_PATCH(void, "Tamble.RebornConfirm.OnGoldReborn", this);
    // A copy of the shared pointer, so the run record stays alive while it is checked and charged.
    const std::shared_ptr<Game> game = Game::current();
    if (m_NeedGoldCnt > 0) {
        if (!game || game->gold() < m_NeedGoldCnt) {
            Toast("坦布币不足");
            return;
        }
        game->set_gold(game->gold() - m_NeedGoldCnt);
    }
    if (HeroData* hero = Game::curHeroData()) hero->OneHeartHealthReborn(false);
    Hide();
    Declined("RebornConfirm.GoldReborn.Reject");
}

void RebornConfirm::OnAds() {
    TAMBLE_PATCH(void, "Tamble.RebornConfirm.OnAds", this);
    if (!SDKMgr::ShowAd()) return;
    // Only carrier data without earlier consent needs the question. The consent is a static flag,
    // so while it stays set later calls go straight to CheckAD.
    if (SDKMgr::reachability != SDKMgr::Reachability::ViaCarrierDataNetwork ||
        SDKMgr::AD_AllowCarrierDataNetworkPlayAds) {
        CheckAD();
        return;
    }
    ConfirmTip* confirm = ConfirmTip::Instance();
    if (!confirm) return;
    // The answer may come after this window is destroyed, so the callback holds a Ref and tests it
    // instead of using a raw this.
    engine::Ref<RebornConfirm> self(this);
    // A failed check leaves this dialog open with its toast, as on the direct path: closing it
    // would leave a dead hero with nothing to press.
    confirm->Show(
        [self] {
            SDKMgr::AD_AllowCarrierDataNetworkPlayAds = true;
            if (self) self->CheckAD();
        },
        QNLocalizeEx::Localize(std::string("移动网络下观看广告需要消耗少量流量，是否继续？")), false, false,
        nullptr, ConfirmTip::kOkKey, ConfirmTip::kCancelKey);
}

// Makes sure an advertisement can be shown before one is promised. Success hands the revive to
// ConfirmTip and closes the offer; failure returns before Hide.
void RebornConfirm::CheckAD() {
    TAMBLE_PATCH(void, "Tamble.RebornConfirm.CheckAD", this);
    SDKMgr* sdk = SDKMgr::Existing();
    ConfirmTip* confirm = ConfirmTip::Instance();
    if (!sdk || !confirm || !sdk->AD_CouldShowAd(SDKMgr::ADSceneType::FreeReborn)) {
        Toast("无法播放广告！");
        return;
    }
    // After the carrier data question this runs inside that dialog's own callback, so the same
    // ConfirmTip instance is shown again from within its handler.
    confirm->Show(
        [] {
            // The hero is looked up when the button is pressed, not captured, so one that is gone
            // by then is skipped.
            if (HeroData* hero = Game::curHeroData()) hero->OneHeartHealthReborn(true);
        },
        QNLocalizeEx::Localize(std::string("广告将会在结算前展示")), true, false, nullptr, ConfirmTip::kOkKey,
        ConfirmTip::kCancelKey);
    Hide();
}

void RebornConfirm::OnCancel() {
    TAMBLE_PATCH(void, "Tamble.RebornConfirm.OnCancel", this);
    Hide();
    if (HeroData* hero = Game::curHeroData()) hero->SendFailedEvent();
    if (const std::shared_ptr<Game> game = Game::current()) game->Reset(false, true);
    Declined("RebornConfirm.Cancel.Reject");
}

void RebornConfirm::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.RebornConfirm.Visit", this, v);
    // The GameObjectRef members stand in for the live references: filled before the visits when
    // writing, resolved after them when reading. An object that is missing on reading leaves the
    // present reference as it was.
    if (!v.reading()) {
        adsRef_.object = Ads;
        goldRef_.object = m_RebornGold ? m_RebornGold->gameObject() : nullptr;
    }
    v.Visit("Ads", adsRef_);
    v.Visit("m_RebornGold", goldRef_);
    v.Visit("m_NeedGoldCnt", m_NeedGoldCnt);
    if (v.reading()) {
        if (adsRef_.object) Ads = adsRef_.object;
        if (goldRef_.object) m_RebornGold = goldRef_.object->GetComponent<engine::Text>();
    }
}

}  // namespace Tamble
