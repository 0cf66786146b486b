/*
 * Forwards platform calls to an implementation object that may be absent. QNSDK starts with a null
 * sdk, and while it stays so, actions do nothing, yes/no questions answer false and the safe area
 * is the whole screen. GameCenter creates its own implementation and tries to authenticate at
 * once. The analytics helpers add the current time, and in two cases a piece of SDKMgr's static
 * state, before handing the event to Analytics.
 */
#include "app/services/QNSDK.h"

#include "app/Analytics.h"
#include "app/GameApp.h"
#include "app/services/SDKMgr.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

SafeRect QNSDKImpl::DefaultSafeArea() {
    TAMBLE_PATCH(SafeRect, "Tamble.QNSDKImpl.DefaultSafeArea");
    GameApp* app = SDKMgr::App();
    // Without a boot object the rectangle is all zeros; a 1920 by 1080 screen gives {0, 0, 1920,
    // 1080}.
    if (!app) return {};
    return {0, 0, static_cast<float>(app->GameScreenWidth()), static_cast<float>(app->GameScreenHeight())};
}

void QNSDK::GoComment() {
    TAMBLE_PATCH(void, "Tamble.QNSDK.GoComment", this);
    if (sdk) sdk->GoComment();
}

SafeRect QNSDK::GetSafeArea() {
    TAMBLE_PATCH(SafeRect, "Tamble.QNSDK.GetSafeArea", this);
    // A separate flag marks the cached value, since an all-zero rectangle is a possible answer
    // too. Make the first call after the boot object exists, or the zeros stay.
    if (!hadSafeArea) {
        safeArea = sdk ? sdk->GetSafeArea() : QNSDKImpl::DefaultSafeArea();
        hadSafeArea = true;
    }
    return safeArea;
}

bool QNSDK::IsiCloudUseful() {
    TAMBLE_PATCH(bool, "Tamble.QNSDK.IsiCloudUseful", this);
    return sdk && sdk->IsiCloudUseful();
}

void QNSDK::UploadSave(const std::string& data) {
    TAMBLE_PATCH(void, "Tamble.QNSDK.UploadSave", this, data);
    if (sdk) sdk->UploadSave(data);
}

void QNSDK::DownloadSave() {
    TAMBLE_PATCH(void, "Tamble.QNSDK.DownloadSave", this);
    if (sdk) sdk->DownloadSave();
}

GameCenter::GameCenter() : sdk(std::make_unique<GameCenterAndroidImpl>()) {
    TAMBLE_PATCH_CTOR("Tamble.GameCenter.GameCenter", this);
    // The initialiser list has already set sdk. With no handler, nobody hears how this attempt
    // ends.
    Authenticate(nullptr);
}

void GameCenter::Authenticate(const std::function<void(bool)>& handler) {
    TAMBLE_PATCH(void, "Tamble.GameCenter.Authenticate", this, handler);
    // A caller's handler is answered with false when there is no implementation, so it is not left
    // waiting.
    if (sdk)
        sdk->Authenticate(handler);
    else if (handler)
        handler(false);
}

bool GameCenter::ModuleExist() {
    TAMBLE_PATCH(bool, "Tamble.GameCenter.ModuleExist", this);
    return sdk && sdk->ModuleExist();
}

bool GameCenter::IsAuthenticated() {
    TAMBLE_PATCH(bool, "Tamble.GameCenter.IsAuthenticated", this);
    return sdk && sdk->IsAuthenticated();
}

void GameCenter::ShowLeaderboardUI() {
    TAMBLE_PATCH(void, "Tamble.GameCenter.ShowLeaderboardUI", this);
    if (sdk) sdk->ShowLeaderboardUI();
}

void GameCenter::ReportScore(long long score, const std::string& board) {
    TAMBLE_PATCH(void, "Tamble.GameCenter.ReportScore", this, score, board);
    if (sdk) sdk->ReportScore(score, board);
}

void EngineAnalyticsUtil::CustomEvent(const std::string& name) {
    TAMBLE_PATCH(void, "Tamble.EngineAnalyticsUtil.CustomEvent", name);
    Analytics::CustomEvent(name, {{"Time", Analytics::NowText()}});
}

void EngineAnalyticsUtil::CustomEvent_InternetReachability(const std::string& name) {
    TAMBLE_PATCH(void, "Tamble.EngineAnalyticsUtil.CustomEvent_InternetReachability", name);
    Analytics::CustomEvent(name, {{"internetReachability", SDKMgr::ReachabilityName(SDKMgr::reachability)},
                                  {"Time", Analytics::NowText()}});
}

void EngineAnalyticsUtil::CustomEvent_AllowCarrierData(const std::string& name) {
    TAMBLE_PATCH(void, "Tamble.EngineAnalyticsUtil.CustomEvent_AllowCarrierData", name);
    Analytics::CustomEvent(name, {{"allowCarrierDataNetworkPlayAds",
                                   SDKMgr::AD_AllowCarrierDataNetworkPlayAds ? "True" : "False"},
                                  {"Time", Analytics::NowText()}});
}

}  // namespace Tamble
