#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/services/QNSDK.h"
#include "app/services/Services.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/SingletonMono.h"
#include "nlohmann/json.hpp"

namespace Tamble {

class GameApp;
class IGameState;

// The game's one entry to the outside services. Every answer of a service reaches the game on the
// main thread in a later frame than the call that caused it.
class SDKMgr : public framework::SingletonMono<SDKMgr> {
public:
    using Action = std::function<void()>;
    enum class ADSceneType { FreeReborn = 0, ShopGetCoin = 1, AdGetGold = 2 };
    enum class RecordState { Stoping = 0, Recording = 1, WaitingPreview = 2 };
    enum class EventType { login = 0, enter_chapter_1 = 1, pass = 2, logout = 3, closeTalent = 4, enter_room = 5 };
    enum class Reachability { NotReachable = 0, ViaCarrierDataNetwork = 1, ViaLocalAreaNetwork = 2 };

    struct PostData {
        std::string deviceId, eventType;
        long long loginDBId = 0, gameTime = 0;
        std::string roomList, passiveList;
        int heartCnt = 0;
        std::string lastChapterRoom;
        int lastChapterRoomIsPass = 0, talentCnt = 0, talentCost = 0, pass_cnt = 0;
        int active_id = 0, trinket_id = 0, weapon_id = 0, attack = 0, crit = 0, crit_damage = 0;
        int life = 0, life_random = 0;
    };

    // The services; a test installs fakes before the manager starts.
    struct Services {
        std::unique_ptr<IAnalyticsService> analytics;
        std::unique_ptr<ICrashReportService> crash;
        std::unique_ptr<IAdsService> ads;
        std::unique_ptr<IRemoteSettingsService> remote;
    };
    static Services& services();
    // Fills the empty slots with the local implementations.
    static void UseLocalServices();
    static void ResetServices();

    // The device's network, as the ads rule reads it (the desktop is on a local network; tests put a
    // phone on mobile data).
    static inline Reachability reachability = Reachability::ViaLocalAreaNetwork;
    static std::string ReachabilityName(Reachability r);

    static inline bool AD_AllowCarrierDataNetworkPlayAds = false;
    // The boot object when the first scene made one (never created here).
    static GameApp* App();
    // The manager of the first scene, or null (records call it without making one).
    static SDKMgr* Existing();
    // Whether rewarded ads are on: the boot object's setting, else this (tests without a boot).
    static bool ShowAd();
    static inline bool showAdWithoutBoot = false;
    static constexpr float RemoteSettings_BreakableDropConsumableRate_Default = 0.02f;
    static constexpr const char* kChannel = "TambleChannel";

    std::function<void(bool)> AD_PauseOrUnpauseMusicAndSoundAction;
    std::unique_ptr<GameCenter> m_GameCenter;
    long long loginDBId = 0;
    float lastLoadEndTime = 0;
    std::unique_ptr<QNSDK> m_QNSDK;
    int m_QNSDK_NeedMatchSceen = -1;
    engine::RoutineHandle m_QNSDK_WaitRecordPreviewTask, m_QNSDK_CheckRecordRealStartTask;
    bool m_QNSDK_WaitingPreview = false, m_QNSDK_IsRecording = false;
    std::string m_Analytics_DeviceId;
    bool Ads_Inited = false;
    Action m_AdRewardSuccessCallback, m_AdRewardFailedCallback, m_AdShowFailedCallback;
    // A show request waits for its one answer.
    bool m_AdShowPending = false;
    // Only a hot patch turns this off (a second ad network that shows nothing here).
    static inline bool s_UseADFromAdsSdk = true;

    float RemoteSettings_BreakableDropConsumableRate = RemoteSettings_BreakableDropConsumableRate_Default;
    std::string RemoteSettings_AndroidVersionRemind, RemoteSettings_iOSVersionRemind;
    bool RemoteSettings_AndroidADTGSDKFirst = true, RemoteSettings_iOSADTGSDKFirst = true;
    int RemoteSettings_AndroidADSwitchCnt = 100, RemoteSettings_iOSADSwitchCnt = 100;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Game analytics.
    void Analytics_Start();
    void Analytics_End();
    void Analytics_CustomeEvent(const std::string& actionId, const nlohmann::ordered_json& params = nullptr);
    void Analytics_MissionBegin(const std::string& missionId);
    void Analytics_MissionCompleted(const std::string& missionId);
    void Analytics_MissionFailed(const std::string& missionId, const std::string& cause);
    void Analytics_Reward(double amount, const std::string& reason);
    void Analytics_ItemPurchase(const std::string& item, int count, double price);
    void Analytics_UseItem(const std::string& item, int count);
    const std::string& QNData_DeviceId() const {
        TAMBLE_PATCH(const std::string&, "Tamble.SDKMgr.QNData_DeviceId", this);
        return m_Analytics_DeviceId;
    }

    void CrashReport_Start();
    // The crash service also reports plain log lines by itself; no game code asks for it.
    void DebugMode();
    // Hands a log handler to the crash service; no game code calls it.
    static void CrashReport_RegisterLogCallback(std::function<void(const std::string& line)> handler);

    // Rewarded ads.
    bool AD_CouldShowAd(ADSceneType type);
    void AD_ShowAd(ADSceneType type, Action onRewardSuccess, Action onRewardFailed, Action onShowFailed);
    void Ads_ShowAdScene(const std::string& sceneId);
    void Ads_ReportAdRejected(const std::string& sceneId);
    bool RemoteSettings_IsNowUseADFromAdsSdk() const {
        TAMBLE_PATCH(bool, "Tamble.SDKMgr.RemoteSettings_IsNowUseADFromAdsSdk", this);
        return s_UseADFromAdsSdk;
    }
    std::string Ads_SceneType2SceneID(ADSceneType type) const;
    bool Ads_CouldShowAd(const std::string& sceneId);
    void Ads_Init();
    void AD_ShowOrHideMask(bool show);
    void AD_PauseOrUnpauseMusicAndSound(bool pause);
    int AD_TodayAdPlayCnt() const {
        TAMBLE_PATCH(int, "Tamble.SDKMgr.AD_TodayAdPlayCnt", this);
        return 0;
    }
    void AD_AddTodayAdPlayCnt() { TAMBLE_PATCH(void, "Tamble.SDKMgr.AD_AddTodayAdPlayCnt", this); }

    // Remote settings.
    void RemoteSettings_Start();
    void RemoteSettings_RemoteSettingsUpdated();
    bool RemoteSettings_HasNewApp() const {
        TAMBLE_PATCH(bool, "Tamble.SDKMgr.RemoteSettings_HasNewApp", this);
        return false;
    }

    // Native bridge.
    SafeRect QNSDK_GetSafeArea();
    bool QNSDK_NeedMatchScreen();
    bool QNSDK_IsFullScreenDevice() const {
        TAMBLE_PATCH(bool, "Tamble.SDKMgr.QNSDK_IsFullScreenDevice", this);
        return false;
    }
    void QNSDK_GoComment();
    bool QNSDK_IsiCloudUseful();
    void QNSDK_UploadSave(const std::string& data);
    void QNSDK_DownloadSave();
    // Bridge answers; the settings window takes them when it exists.
    static inline engine::Event<bool /*ok*/, const std::string& /*error*/> onUploadSaveResult;
    static inline engine::Event<const std::string& /*data*/, const std::string& /*error*/> onDownloadSaveResult;
    void SDK2Game_UploadSaveCallback(const std::string& text);
    void SDK2Game_DownloadSaveCallback(const std::string& text);

    // Platform leaderboard.
    void GameCenter_Start();
    bool GameCenter_ModuleExist();
    void GameCenter_Authenticate(const std::function<void(bool)>& handler);
    void GameCenter_ShowLeaderboardUI();
    void GameCenter_ReportScore(long long score, const std::string& board);

    // Screen recording is not offered.
    bool QNSDK_RecordAvailable() const {
        TAMBLE_PATCH(bool, "Tamble.SDKMgr.QNSDK_RecordAvailable", this);
        return false;
    }
    RecordState QNSDK_RecordState() const;
    void QNSDK_StartRecord();
    void QNSDK_StopRecord(bool preview);
    void QNSDK_CancelWaitRecordPreview();
    void QNSDK_CheckRecordRealStart();

    struct LastLoginData {
        long long last_id = 0;
    };

    // Own event hook: nothing leaves the device. The event is raised for whatever listens (a hot
    // patch, a test); the record is only valid during the call.
    void QNData_Event(EventType type, const PostData* data);
    static inline engine::Event<EventType, const PostData*> onQNDataEvent;
    // A dungeon room finished loading, at most once per 5 s of real time: enter_room (first runs
    // only), then logout.
    void QNData_OnStateLoadEnd(IGameState* state);
    static constexpr float kLoadEndEventGap = 5.f;
    // A new record filled for the kind; null for logout without a login record id.
    std::unique_ptr<PostData> FillEventData(EventType type) const;
    static void FillEventData_EnterRoom(PostData& data);
    static void FillEventData_Pass(PostData& data);
    // The held passive items' table ids joined by "|"; "unknow" without a hero record.
    static std::string FillEventData_Func_PassiveItems();
    // Current hearts plus current armour in half hearts; -1 without a hero record.
    static int FillEventData_Func_HP();
    void ExitGame() { TAMBLE_PATCH(void, "Tamble.SDKMgr.ExitGame", this); }

private:
    std::string ServiceId(const std::string& key) const;
    void OnAdAnswer(Action SDKMgr::*kind);
    engine::Routine IE_WaitRecordPreview();
    engine::Routine IE_CheckRecordRealStart();
};

}  // namespace Tamble
