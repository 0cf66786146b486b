#include "app/services/QNSDK.h"

#include "app/Analytics.h"
#include "app/GameApp.h"
#include "app/services/SDKMgr.h"

namespace Tamble {

SafeRect QNSDKImpl::DefaultSafeArea() {
    GameApp* app = SDKMgr::App();
    if (!app) return {};
    return {0, 0, static_cast<float>(app->GameScreenWidth()), static_cast<float>(app->GameScreenHeight())};
}

void QNSDK::GoComment() {
    if (sdk) sdk->GoComment();
}

SafeRect QNSDK::GetSafeArea() {
    if (!hadSafeArea) {
        safeArea = sdk ? sdk->GetSafeArea() : QNSDKImpl::DefaultSafeArea();
        hadSafeArea = true;
    }
    return safeArea;
}

bool QNSDK::IsiCloudUseful() {
    return sdk && sdk->IsiCloudUseful();
}

void QNSDK::UploadSave(const std::string& data) {
    if (sdk) sdk->UploadSave(data);
}

void QNSDK::DownloadSave() {
    if (sdk) sdk->DownloadSave();
}

GameCenter::GameCenter() : sdk(std::make_unique<GameCenterAndroidImpl>()) {
    Authenticate(nullptr);
}

void GameCenter::Authenticate(const std::function<void(bool)>& handler) {
    if (sdk)
        sdk->Authenticate(handler);
    else if (handler)
        handler(false);
}

bool GameCenter::ModuleExist() {
    return sdk && sdk->ModuleExist();
}

bool GameCenter::IsAuthenticated() {
    return sdk && sdk->IsAuthenticated();
}

void GameCenter::ShowLeaderboardUI() {
    if (sdk) sdk->ShowLeaderboardUI();
}

void GameCenter::ReportScore(long long score, const std::string& board) {
    if (sdk) sdk->ReportScore(score, board);
}

void EngineAnalyticsUtil::CustomEvent(const std::string& name) {
    Analytics::CustomEvent(name, {{"Time", Analytics::NowText()}});
}

void EngineAnalyticsUtil::CustomEvent_InternetReachability(const std::string& name) {
    Analytics::CustomEvent(name, {{"internetReachability", SDKMgr::ReachabilityName(SDKMgr::reachability())},
                                  {"Time", Analytics::NowText()}});
}

void EngineAnalyticsUtil::CustomEvent_AllowCarrierData(const std::string& name) {
    Analytics::CustomEvent(name, {{"allowCarrierDataNetworkPlayAds",
                                   SDKMgr::AD_AllowCarrierDataNetworkPlayAds ? "True" : "False"},
                                  {"Time", Analytics::NowText()}});
}

}  // namespace Tamble
