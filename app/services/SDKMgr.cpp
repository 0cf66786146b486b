/*
 * Connects the game to its analytics, crash report, ad, remote setting and platform services. The
 * services sit in a static struct that outlives a single manager; Awake fills the empty slots,
 * routes engine events and prepares ads, and Start then opens analytics, crash reports, the game
 * center and remote settings. Game code calls the manager, which checks for a missing service
 * before forwarding. An ad show stores three callbacks in AD_ShowAd, and OnAdAnswer spends them on
 * one answer. The event data at the end uses marker values where the game, hero or room is absent.
 */
#include "app/services/SDKMgr.h"

#include "app/Analytics.h"
#include "app/AudioManager.h"
#include "app/Game.h"
#include "app/GameApp.h"
#include "app/state/GameState.h"
#include "app/state/ShellWindows.h"
#include "engine/script/PatchSlot.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemData.h"
#include "dungeon/Room.h"
#include "app/services/LeaderboardClient.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "framework/avatar/AvatarResourceBase.h"

namespace Tamble {

// The event is static and outlives the manager, so its listeners have to be cleared by the reset.
TAMBLE_REGISTER_RESET("app.sdkmgr.events", [] { SDKMgr::onQNDataEvent.Clear(); });

namespace {
// Service ids of this build (no vendor SDK reads them here); the boot settings may replace them.
const std::map<std::string, std::string> kDefaultIds = {
    {"analyticsAppId", "00000000000000000000000000000000"},
    {"crashReportAndroidAppId", "0000000000"},
    {"crashReportiOSAppId", "0000000000"},
    {"adsAppId", "00000000000000000000"},
    {"adsSceneFreeReborn", "0000000000000000000"},
    {"adsSceneShopGetCoin", "0000000000000000001"},
    {"adsSceneAdGetGold", "0000000000000000002"},
};
}  // namespace

GameApp* SDKMgr::App() {
    TAMBLE_PATCH(GameApp*, "Tamble.SDKMgr.App");
    // Never creates the boot object: only the first scene does.
    engine::GameObject* go = engine::GameObject::Find("GameApp");
    // Null before the first scene has made the object, so callers test the result and fall back.
    return go ? go->GetComponent<GameApp>() : nullptr;
}

// Looks the manager up by object name without creating one; null when there is none.
SDKMgr* SDKMgr::Existing() {
    TAMBLE_PATCH(SDKMgr*, "Tamble.SDKMgr.Existing");
    engine::GameObject* go = engine::GameObject::Find("SDKMgr");
    return go ? go->GetComponent<SDKMgr>() : nullptr;
}

bool SDKMgr::ShowAd() {
    TAMBLE_PATCH(bool, "Tamble.SDKMgr.ShowAd");
    GameApp* app = App();
    // The boot object's flag decides when there is one; the static fallback serves runs without
    // it.
    return app ? app->m_IsShowAd : showAdWithoutBoot;
}

SDKMgr::Services& SDKMgr::services() {
    TAMBLE_PATCH(SDKMgr::Services&, "Tamble.SDKMgr.services");
    static Services s;
    return s;
}

// Fills only the empty slots, so a service installed beforehand is kept and a second call changes
// nothing.
void SDKMgr::UseLocalServices() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.UseLocalServices");
    Services& s = services();
    if (!s.analytics) s.analytics = std::make_unique<LocalAnalytics>();
    if (!s.crash) s.crash = std::make_unique<LocalCrashReport>();
    if (!s.ads) {
        auto ads = std::make_unique<LocalAds>();
        // A player in a window sees the stand-in's panel; headless runs answer in the next frame.
        ads->showPanel = !engine::Engine::Instance().headless();
        if (GameApp* app = App()) {
            auto it = app->settings.serviceIds.find("adsStandInOutcome");
            if (it != app->settings.serviceIds.end()) ads->outcome = LocalAds::ParseOutcome(it->second);
        }
        s.ads = std::move(ads);
    }
    if (!s.remote) s.remote = std::make_unique<LocalRemoteSettings>();
}

// Brings the static state back to its starting values. The sink goes first, because it writes to
// the analytics service that the next line destroys.
void SDKMgr::ResetServices() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.ResetServices");
    Analytics::SetSink(nullptr);
    services() = Services{};
    ServiceQueue::Clear();
    AD_AllowCarrierDataNetworkPlayAds = false;
    s_UseADFromAdsSdk = true;
}

std::string SDKMgr::ReachabilityName(Reachability r) {
    TAMBLE_PATCH(std::string, "Tamble.SDKMgr.ReachabilityName", r);
    switch (r) {
        case Reachability::NotReachable: return "NotReachable";
        case Reachability::ViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
        // Anything but the two cases above, the local network included, gets this name.
        default: return "ReachableViaLocalAreaNetwork";
    }
}

// The boot settings win over kDefaultIds, even when the setting is an empty text. A key found in
// neither gives an empty string.
std::string SDKMgr::ServiceId(const std::string& key) const {
    TAMBLE_PATCH(std::string, "Tamble.SDKMgr.ServiceId", this, key);
    if (GameApp* app = App()) {
        auto it = app->settings.serviceIds.find(key);
        if (it != app->settings.serviceIds.end()) return it->second;
    }
    auto it = kDefaultIds.find(key);
    return it == kDefaultIds.end() ? std::string() : it->second;
}

void SDKMgr::Awake() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Awake", this);
    framework::SingletonMono<SDKMgr>::Awake();
    // Must come before the ad setup below, since Ads_Init gives up when there is no ad service.
    UseLocalServices();
    ServiceQueue::Attach();
    // The engine's own sink writes beside the game analytics.
    Analytics::SetSink([](const Analytics::Event& e) {
        // The service is looked up again for each event, so the sink holds no pointer that
        // ResetServices could leave dangling.
        if (!services().analytics) return;
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        // A parameter value is a variant; visiting it stores the held type, so a number stays a
        // number in the JSON.
        for (const auto& param : e.params)
            std::visit([&params, &param](const auto& x) { params[param.first] = x; }, param.second);
        services().analytics->Record("engine", e.name, params);
    });
    m_QNSDK = std::make_unique<QNSDK>();
    // Without a boot object the leaderboard config stays as it was, and with an empty host its
    // requests are refused.
    if (GameApp* app = App()) {
        HttpUtil::Config& c = HttpUtil::config();
        c.host = app->settings.leaderboardHost;
        c.port = app->settings.leaderboardPort;
        c.clearance = app->settings.leaderboardClearance;
        // The placeholder name is replaced only when the setting exists, which keeps the default
        // otherwise.
        auto name = app->settings.serviceIds.find("leaderboardPlayerName");
        if (name != app->settings.serviceIds.end()) c.placeholderName = name->second;
    }
    // Pausing for an ad has to reach two places: the audio manager, when there is one, and the
    // avatar sound flag, which is the inverse of pause.
    AD_PauseOrUnpauseMusicAndSoundAction = [](bool pause) {
        if (AudioManager* audio = AudioManager::Instance()) audio->PauseOrUnPause(pause);
        framework::AvatarResourceBase::audioSysOn = !pause;
    };
    if (ShowAd()) {
        // Cleared before Ads_Init reads it, so on carrier data the ad setup is put off until a
        // later call finds it allowed.
        AD_AllowCarrierDataNetworkPlayAds = false;
        Ads_Init();
    } else {
        // With the hook null, AD_PauseOrUnpauseMusicAndSound does nothing.
        AD_PauseOrUnpauseMusicAndSoundAction = nullptr;
    }
}

// Relies on Awake having filled the services; the steps that use one skip their work when it is
// missing.
void SDKMgr::Start() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Start", this);
    Analytics_Start();
    CrashReport_Start();
    GameCenter_Start();
    RemoteSettings_Start();
}

// Analytics is ended while its service is still reachable, then the sink and the queue are
// emptied. The services themselves stay for a later manager.
void SDKMgr::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.OnDestroy", this);
    Analytics_End();
    Analytics::SetSink(nullptr);
    ServiceQueue::Clear();
}

void SDKMgr::Analytics_Start() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Analytics_Start", this);
    if (!services().analytics) return;
    // The id returned by the service doubles as the account, so events are tied to the device and
    // not to a login.
    m_Analytics_DeviceId = services().analytics->Start(ServiceId("analyticsAppId"), kChannel);
    services().analytics->SetAccount(m_Analytics_DeviceId);
}

void SDKMgr::Analytics_End() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Analytics_End", this);
    if (services().analytics) services().analytics->End();
}

// The first argument of Record is the kind of entry and the second its name. The methods below
// differ in the kind and the parameters they pass.
void SDKMgr::Analytics_CustomeEvent(const std::string& actionId, const nlohmann::ordered_json& params) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Analytics_CustomeEvent", this, actionId, params);
    if (services().analytics) services().analytics->Record("event", actionId, params);
}

void SDKMgr::Analytics_MissionBegin(const std::string& missionId) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Analytics_MissionBegin", this, missionId);
    // The null converts to a JSON null, meaning the entry has no parameters.
    if (services().analytics) services().analytics->Record("missionBegin", missionId, nullptr);
}

void SDKMgr::Analytics_MissionCompleted(const std::string& missionId) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Analytics_MissionCompleted", this, missionId);
    if (services().analytics) services().analytics->Record("missionCompleted", missionId, nullptr);
}

void SDKMgr::Analytics_MissionFailed(const std::string& missionId, const std::string& cause) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Analytics_MissionFailed", this, missionId, cause);
    // The nested braces build an object, so a cause of "fall" is recorded as {"cause":"fall"}.
    if (services().analytics) services().analytics->Record("missionFailed", missionId, {{"cause", cause}});
}

void SDKMgr::Analytics_Reward(double amount, const std::string& reason) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Analytics_Reward", this, amount, reason);
    if (services().analytics) services().analytics->Record("reward", reason, {{"amount", amount}});
}

void SDKMgr::Analytics_ItemPurchase(const std::string& item, int count, double price) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Analytics_ItemPurchase", this, item, count, price);
    if (services().analytics)
        services().analytics->Record("purchase", item, {{"count", count}, {"price", price}});
}

void SDKMgr::Analytics_UseItem(const std::string& item, int count) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Analytics_UseItem", this, item, count);
    if (services().analytics) services().analytics->Record("useItem", item, {{"count", count}});
}

void SDKMgr::CrashReport_Start() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.CrashReport_Start", this);
    if (!services().crash) return;
    // Init comes first so that the service has its id before the exception handler is switched on.
    services().crash->Init(ServiceId("crashReportAndroidAppId"), false);
    services().crash->EnableExceptionHandler();
}

void SDKMgr::DebugMode() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.DebugMode", this);
    if (services().crash) services().crash->SetAutoReportLevel(ICrashReportService::AutoReport::LogLines);
}

void SDKMgr::CrashReport_RegisterLogCallback(std::function<void(const std::string& line)> handler) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.CrashReport_RegisterLogCallback", handler);
    if (services().crash) services().crash->RegisterLogCallback(std::move(handler));
}

// Without the Ads SDK the answer is yes as soon as ads are on, and no service is asked. With it,
// the scene type is turned into an id and the service decides.
bool SDKMgr::AD_CouldShowAd(ADSceneType type) {
    TAMBLE_PATCH(bool, "Tamble.SDKMgr.AD_CouldShowAd", this, type);
    if (!ShowAd()) return false;
    if (!s_UseADFromAdsSdk) return true;
    return Ads_CouldShowAd(Ads_SceneType2SceneID(type));
}

std::string SDKMgr::Ads_SceneType2SceneID(ADSceneType type) const {
    TAMBLE_PATCH(std::string, "Tamble.SDKMgr.Ads_SceneType2SceneID", this, type);
    switch (type) {
        case ADSceneType::ShopGetCoin: return ServiceId("adsSceneShopGetCoin");
        case ADSceneType::FreeReborn: return ServiceId("adsSceneFreeReborn");
        // Types without a case of their own share this scene.
        default: return ServiceId("adsSceneAdGetGold");
    }
}

bool SDKMgr::Ads_CouldShowAd(const std::string& sceneId) {
    TAMBLE_PATCH(bool, "Tamble.SDKMgr.Ads_CouldShowAd", this, sceneId);
    if (!ShowAd() || !services().ads) return false;
    // Setup is tried again here, so a start put off on carrier data can happen once the network or
    // the permission has changed.
    Ads_Init();
    return services().ads->CouldShow(sceneId);
}

// Does its work once. Both early returns leave Ads_Inited false, so a later call can try again.
void SDKMgr::Ads_Init() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Ads_Init", this);
    if (Ads_Inited || !services().ads) return;
    if (!AD_AllowCarrierDataNetworkPlayAds && reachability == Reachability::ViaCarrierDataNetwork) return;
    Ads_Inited = true;
    services().ads->Init(ServiceId("adsAppId"));
    // The answers pass the address of a callback member, not its value, because the callbacks are
    // stored later, at each show. They capture this, so they may only run while the manager lives.
    services().ads->SetAnswers([this] { OnAdAnswer(&SDKMgr::m_AdShowFailedCallback); },
                               [this] { OnAdAnswer(&SDKMgr::m_AdRewardSuccessCallback); },
                               [this] { OnAdAnswer(&SDKMgr::m_AdRewardFailedCallback); });
    services().ads->Preload();
}

// Ends the running show: the mask and the sound are restored first, then the callback picked by
// kind is called.
void SDKMgr::OnAdAnswer(Action SDKMgr::*kind) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.OnAdAnswer", this, kind);
    // One answer per show: a late or repeated answer pays nothing.
    if (!m_AdShowPending) return;
    m_AdShowPending = false;
    AD_ShowOrHideMask(false);
    AD_PauseOrUnpauseMusicAndSound(false);
    // The callback is moved out and all three are cleared before the call, because it may start
    // another ad with AD_ShowAd. Clearing afterwards would wipe the callbacks of that new show.
    Action handler = std::move(this->*kind);
    m_AdRewardSuccessCallback = m_AdRewardFailedCallback = m_AdShowFailedCallback = nullptr;
    if (handler) handler();
}

// Callbacks are used once. With ads off, or no ad ready, onShowFailed runs before this returns;
// with the second network it runs from the queue; after a real show OnAdAnswer picks one of the
// three.
void SDKMgr::AD_ShowAd(ADSceneType type, Action onRewardSuccess, Action onRewardFailed, Action onShowFailed) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.AD_ShowAd", this, type, onRewardSuccess, onRewardFailed, onShowFailed);
    if (!ShowAd()) {
        if (onShowFailed) onShowFailed();
        return;
    }
    if (!s_UseADFromAdsSdk) {
        // The second network shows nothing here: the caller hears so in the next frame.
        if (onShowFailed) ServiceQueue::Post(std::move(onShowFailed));
        return;
    }
    const std::string sceneId = Ads_SceneType2SceneID(type);
    Ads_Init();
    // Stored before Show is called, so an answer given during that call would already find its
    // callback.
    m_AdRewardSuccessCallback = std::move(onRewardSuccess);
    m_AdRewardFailedCallback = std::move(onRewardFailed);
    m_AdShowFailedCallback = std::move(onShowFailed);
    AD_ShowOrHideMask(true);
    // Ads_Inited is tested as well, because Ads_CouldShowAd still asks the service when setup was
    // put off.
    if (Ads_Inited && Ads_CouldShowAd(sceneId)) {
        // Set before Show, since OnAdAnswer ignores an answer while this is false.
        m_AdShowPending = true;
        AD_PauseOrUnpauseMusicAndSound(true);
        services().ads->Show(sceneId);
        return;
    }
    // Only the mask needs undoing: the sound is paused on the successful path alone.
    AD_ShowOrHideMask(false);
    Action failed = std::move(m_AdShowFailedCallback);
    // Cleared before the call below for the same reason as in OnAdAnswer: the callback may ask for
    // another ad.
    m_AdRewardSuccessCallback = m_AdRewardFailedCallback = m_AdShowFailedCallback = nullptr;
    m_AdShowPending = false;
    if (failed) failed();
}

// Shows nothing itself; it only tells the service that the scene was presented.
void SDKMgr::Ads_ShowAdScene(const std::string& sceneId) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Ads_ShowAdScene", this, sceneId);
    if (ShowAd() && services().ads) services().ads->ReportShown(sceneId);
}

void SDKMgr::Ads_ReportAdRejected(const std::string& sceneId) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.Ads_ReportAdRejected", this, sceneId);
    if (ShowAd() && services().ads) services().ads->ReportRejected(sceneId);
}

void SDKMgr::AD_ShowOrHideMask(bool show) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.AD_ShowOrHideMask", this, show);
    // The mask is a window; headless there is nothing to cover.
    if (engine::Engine::Instance().headless()) return;
    ShellWindows::Get().ShowBusyMask(show);
}

void SDKMgr::AD_PauseOrUnpauseMusicAndSound(bool pause) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.AD_PauseOrUnpauseMusicAndSound", this, pause);
    // The hook is null when ads are off, and then the sound is left alone.
    if (AD_PauseOrUnpauseMusicAndSoundAction) AD_PauseOrUnpauseMusicAndSoundAction(pause);
}

// Defaults are set before subscribing, so the values are usable when no service exists or no
// update ever comes. They must stay equal to the fallbacks in
// RemoteSettings_RemoteSettingsUpdated.
void SDKMgr::RemoteSettings_Start() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.RemoteSettings_Start", this);
    RemoteSettings_BreakableDropConsumableRate = RemoteSettings_BreakableDropConsumableRate_Default;
    RemoteSettings_AndroidVersionRemind.clear();
    RemoteSettings_iOSVersionRemind.clear();
    RemoteSettings_AndroidADTGSDKFirst = RemoteSettings_iOSADTGSDKFirst = true;
    RemoteSettings_AndroidADSwitchCnt = RemoteSettings_iOSADSwitchCnt = 100;
    if (services().remote) services().remote->Subscribe([this] { RemoteSettings_RemoteSettingsUpdated(); });
}

void SDKMgr::RemoteSettings_RemoteSettingsUpdated() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.RemoteSettings_RemoteSettingsUpdated", this);
    IRemoteSettingsService* r = services().remote.get();
    if (!r) return;
    // A key absent from an update goes back to its default instead of keeping the value of an
    // earlier update.
    RemoteSettings_BreakableDropConsumableRate =
        r->GetFloat("BreakableDropConsumableRate", RemoteSettings_BreakableDropConsumableRate_Default);
    RemoteSettings_AndroidVersionRemind = r->GetString("AndroidVersionRemind", "");
    RemoteSettings_iOSVersionRemind = r->GetString("iOSVersionRemind", "");
    RemoteSettings_AndroidADTGSDKFirst = r->GetBool("AndroidADTGSDKFirst", true);
    RemoteSettings_AndroidADSwitchCnt = r->GetInt("AndroidADSwitchCnt", 100);
    RemoteSettings_iOSADTGSDKFirst = r->GetBool("iOSADTGSDKFirst", true);
    RemoteSettings_iOSADSwitchCnt = r->GetInt("iOSADSwitchCnt", 100);
}

SafeRect SDKMgr::QNSDK_GetSafeArea() {
    TAMBLE_PATCH(SafeRect, "Tamble.SDKMgr.QNSDK_GetSafeArea", this);
    // Before Awake there is no bridge, and the whole screen is used without being cached.
    return m_QNSDK ? m_QNSDK->GetSafeArea() : QNSDKImpl::DefaultSafeArea();
}

bool SDKMgr::QNSDK_NeedMatchScreen() {
    TAMBLE_PATCH(bool, "Tamble.SDKMgr.QNSDK_NeedMatchScreen", this);
    // -1 means not worked out yet; afterwards 0 or 1 is kept, so later screen changes have no
    // effect.
    if (m_QNSDK_NeedMatchSceen == -1) {
        const SafeRect r = QNSDK_GetSafeArea();
        GameApp* app = App();
        const int screenWidth = app ? app->GameScreenWidth() : 0;
        // Only the horizontal extent counts. On a 1920 wide screen, x 0 and width 1920 need no
        // matching, while x 80 and width 1760 do. The casts drop fractions, so an x of 0.6 counts
        // as 0.
        const bool need = static_cast<int>(r.x) != 0 || screenWidth != static_cast<int>(r.width);
        m_QNSDK_NeedMatchSceen = need ? 1 : 0;
    }
    return m_QNSDK_NeedMatchSceen == 1;
}

void SDKMgr::QNSDK_GoComment() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.QNSDK_GoComment", this);
    if (m_QNSDK) m_QNSDK->GoComment();
}

bool SDKMgr::QNSDK_IsiCloudUseful() {
    TAMBLE_PATCH(bool, "Tamble.SDKMgr.QNSDK_IsiCloudUseful", this);
    return m_QNSDK && m_QNSDK->IsiCloudUseful();
}

void SDKMgr::QNSDK_UploadSave(const std::string& data) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.QNSDK_UploadSave", this, data);
    if (m_QNSDK) m_QNSDK->UploadSave(data);
}

void SDKMgr::QNSDK_DownloadSave() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.QNSDK_DownloadSave", this);
    if (m_QNSDK) m_QNSDK->DownloadSave();
}

void SDKMgr::SDK2Game_UploadSaveCallback(const std::string& text) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.SDK2Game_UploadSaveCallback", this, text);
    // Only the exact text "TRUE" is a success; "true" or an empty text is reported as a failure.
    onUploadSaveResult.Invoke(text == "TRUE", "");
}

void SDKMgr::SDK2Game_DownloadSaveCallback(const std::string& text) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.SDK2Game_DownloadSaveCallback", this, text);
    onDownloadSaveResult.Invoke(text, "");
}

void SDKMgr::GameCenter_Start() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.GameCenter_Start", this);
    // The constructor already tries to authenticate, so no separate call follows.
    m_GameCenter = std::make_unique<GameCenter>();
}

bool SDKMgr::GameCenter_ModuleExist() {
    TAMBLE_PATCH(bool, "Tamble.SDKMgr.GameCenter_ModuleExist", this);
    return m_GameCenter && m_GameCenter->ModuleExist();
}

void SDKMgr::GameCenter_Authenticate(const std::function<void(bool)>& handler) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.GameCenter_Authenticate", this, handler);
    // Before Start there is no game center; the handler then hears false at once.
    if (m_GameCenter)
        m_GameCenter->Authenticate(handler);
    else if (handler)
        handler(false);
}

void SDKMgr::GameCenter_ShowLeaderboardUI() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.GameCenter_ShowLeaderboardUI", this);
    if (m_GameCenter) m_GameCenter->ShowLeaderboardUI();
}

void SDKMgr::GameCenter_ReportScore(long long score, const std::string& board) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.GameCenter_ReportScore", this, score, board);
    if (m_GameCenter) m_GameCenter->ReportScore(score, board);
}

SDKMgr::RecordState SDKMgr::QNSDK_RecordState() const {
    TAMBLE_PATCH(SDKMgr::RecordState, "Tamble.SDKMgr.QNSDK_RecordState", this);
    // Tested first, so waiting for the preview wins over the recording flag.
    if (m_QNSDK_WaitingPreview) return RecordState::WaitingPreview;
    return m_QNSDK_IsRecording ? RecordState::Recording : RecordState::Stoping;
}

void SDKMgr::QNSDK_StartRecord() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.QNSDK_StartRecord", this);
    engine::Routines::Stop(m_QNSDK_CheckRecordRealStartTask);
    m_QNSDK_CheckRecordRealStartTask = {};
}

void SDKMgr::QNSDK_StopRecord(bool preview) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.QNSDK_StopRecord", this, preview);
    // A stop without a running recording must not open a preview wait.
    if (!m_QNSDK_IsRecording) return;
    m_QNSDK_IsRecording = false;
    if (!preview) return;
    m_QNSDK_WaitingPreview = true;
    // An older wait would clear the new waiting flag when its own five seconds ran out, so it is
    // stopped first.
    engine::Routines::Stop(m_QNSDK_WaitRecordPreviewTask);
    m_QNSDK_WaitRecordPreviewTask = engine::Routines::Start(IE_WaitRecordPreview(), this);
}

void SDKMgr::QNSDK_CancelWaitRecordPreview() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.QNSDK_CancelWaitRecordPreview", this);
    if (!m_QNSDK_WaitingPreview) return;
    engine::Routines::Stop(m_QNSDK_WaitRecordPreviewTask);
    m_QNSDK_WaitRecordPreviewTask = {};
    // The stopped routine can no longer lower the flag, so it is done here.
    m_QNSDK_WaitingPreview = false;
}

void SDKMgr::QNSDK_CheckRecordRealStart() {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.QNSDK_CheckRecordRealStart", this);
    engine::Routines::Stop(m_QNSDK_CheckRecordRealStartTask);
    m_QNSDK_CheckRecordRealStartTask = engine::Routines::Start(IE_CheckRecordRealStart(), this);
}

engine::Routine SDKMgr::IE_WaitRecordPreview() {
    TAMBLE_PATCH_CO("Tamble.SDKMgr.IE_WaitRecordPreview", this);
    // Unscaled time keeps the wait at five real seconds even when the game is paused or slowed.
    const float start = engine::Time::unscaledTime();
    engine::WaitUntil fiveSeconds{[start] { return engine::Time::unscaledTime() - start > 5.f; }};
    co_await fiveSeconds;
    co_await engine::EndOfFrame{};
    // Lowered before the refresh, so that code asking QNSDK_RecordState during it no longer gets
    // WaitingPreview.
    m_QNSDK_WaitingPreview = false;
    ShellWindows::Get().RefreshRecordButtons();
}

engine::Routine SDKMgr::IE_CheckRecordRealStart() {
    TAMBLE_PATCH_CO("Tamble.SDKMgr.IE_CheckRecordRealStart", this);
    co_await engine::EndOfFrame{};
    co_await engine::EndOfFrame{};
}

// data may be null, as for a logout without a login id, so listeners must test it. It belongs to
// the caller and should not be kept after the call.
void SDKMgr::QNData_Event(EventType type, const PostData* data) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.QNData_Event", this, type, data);
    onQNDataEvent.Invoke(type, data);
}

void SDKMgr::QNData_OnStateLoadEnd(IGameState* state) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.QNData_OnStateLoadEnd", this, state);
    if (!state || state->StateClassName() != "Tamble::DungeonState") return;
    const float now = engine::Time::realtimeSinceStartup();
    // Loads closer together than the gap send nothing. The time is updated only for an accepted
    // load, so a run of quick loads is measured from the last accepted one.
    if (now - lastLoadEndTime < kLoadEndEventGap) return;
    lastLoadEndTime = now;
    const auto& game = Game::current();
    // Entering is reported on the first try only; the event below goes out on later tries as well.
    if (game && game->tryCount <= 1) {
        std::unique_ptr<PostData> data = FillEventData(EventType::enter_room);
        QNData_Event(EventType::enter_room, data.get());
    }
    std::unique_ptr<PostData> data = FillEventData(EventType::logout);
    QNData_Event(EventType::logout, data.get());
}

// Returns null only for a logout without a login id. Types without a case get a record with its
// default values.
std::unique_ptr<SDKMgr::PostData> SDKMgr::FillEventData(EventType type) const {
    TAMBLE_PATCH(std::unique_ptr<SDKMgr::PostData>, "Tamble.SDKMgr.FillEventData", this, type);
    auto data = std::make_unique<PostData>();
    switch (type) {
        case EventType::pass:
            FillEventData_Pass(*data);
            break;
        case EventType::enter_room:
            FillEventData_EnterRoom(*data);
            break;
        case EventType::logout:
            if (loginDBId == 0) return nullptr;
            data->loginDBId = loginDBId;
            // The cast drops the fraction, so 12.9 is sent as 12.
            data->gameTime = static_cast<long long>(engine::Time::time());
            break;
        default:
            break;
    }
    return data;
}

// Joins the table ids with "|", so items 3, 17 and 20 give "3|17|20". A hero without items gives
// an empty text, which differs from the marker for no hero.
std::string SDKMgr::FillEventData_Func_PassiveItems() {
    TAMBLE_PATCH(std::string, "Tamble.SDKMgr.FillEventData_Func_PassiveItems");
    HeroData* hero = Game::curHeroData();
    if (!hero) return "unknow";
    std::string out;
    for (const auto& item : hero->passiveItemList) {
        if (!item) continue;
        // Testing the text and not the index avoids a stray separator when the first entries are
        // null.
        if (!out.empty()) out += "|";
        out += std::to_string(item->tableID());
    }
    return out;
}

int SDKMgr::FillEventData_Func_HP() {
    TAMBLE_PATCH(int, "Tamble.SDKMgr.FillEventData_Func_HP");
    HeroData* hero = Game::curHeroData();
    if (!hero) return -1;
    // Health 6 and armour 2 give 8. A missing stat adds 0, so -1 from above stands for no hero.
    return (hero->hp() ? hero->hp()->Current() : 0) + (hero->armour() ? hero->armour()->Current() : 0);
}

void SDKMgr::FillEventData_EnterRoom(PostData& data) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.FillEventData_EnterRoom", data);
    data.heartCnt = FillEventData_Func_HP();
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    // A room implies a game, so game can be dereferenced inside. Chapter 2 and room 14 give
    // "2_14".
    if (room) {
        data.lastChapterRoom = std::to_string(game->curChapterIndex) + "_" + std::to_string(room->roomID);
        data.lastChapterRoomIsPass = room->passed ? 1 : 0;
    } else {
        data.lastChapterRoom = "unknow";
        data.lastChapterRoomIsPass = -1;
    }
    data.passiveList = FillEventData_Func_PassiveItems();
    // Spelt as the event's readers have always seen it.
    data.roomList = game ? game->chapterRoomChangeRecord : "unkonw";
}

// Here -1 marks a value whose source is absent, so that it can be told from a real 0.
void SDKMgr::FillEventData_Pass(PostData& data) {
    TAMBLE_PATCH(void, "Tamble.SDKMgr.FillEventData_Pass", data);
    const auto& game = Game::current();
    data.pass_cnt = game ? game->passGameCount : -1;
    data.talentCost = game ? game->talentCost : -1;
    data.talentCnt = game ? static_cast<int>(game->attrNodeDataList.size()) : -1;
    HeroData* hero = Game::curHeroData();
    // An empty slot gives 0 and a missing hero -1. The callers still test hero themselves, because
    // their argument reads through the pointer before this runs.
    auto idOf = [hero](const std::shared_ptr<ItemData>& item) {
        return !hero ? -1 : item ? static_cast<int>(item->tableID()) : 0;
    };
    data.active_id = hero ? idOf(hero->activeItem()) : -1;
    data.passiveList = FillEventData_Func_PassiveItems();
    data.trinket_id = hero ? idOf(hero->trinket) : -1;
    data.weapon_id = hero ? idOf(hero->weaponData) : -1;
    data.heartCnt = FillEventData_Func_HP();
    auto current = [](const framework::FixedStat* stat) { return stat ? stat->Current() : -1; };
    data.attack = hero ? current(hero->atk()) : -1;
    data.crit = hero ? current(hero->crit()) : -1;
    data.crit_damage = hero ? current(hero->crit_damage()) : -1;
    // Life counts come from the HUD and not from the hero, so they can be -1 while the other
    // values are filled.
    IDungeonHud* hud = HudLink::hud();
    data.life = hud ? hud->LifeCount() : -1;
    data.life_random = hud ? hud->RandomLifeCount() : -1;
}

}  // namespace Tamble
