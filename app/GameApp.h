#pragma once

#include <map>
#include <string>

#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/SingletonMono.h"

namespace Tamble {

// The build's boot settings, read from the package's "settings.json" before anything else; the
// resource update never replaces that file.
struct BootSettings {
    bool onlyUseLocalRes = true;
    bool deleteOtherVersionSave = false;
    bool showAd = true;
    bool hidePet = true;
    std::string resBaseUrl;
    std::string statisticsHost;
    std::string saveServiceHost;
    std::string privacyUrl;
    // Contact lines of the settings window: the player group (simplified Chinese) and the support mail.
    std::string contactGroup;
    std::string contactEmail;
    std::string hotfixPublicKey;
    std::string leaderboardHost;
    int leaderboardPort = 50005;
    std::string leaderboardClearance;
    std::map<std::string, std::string> serviceIds;

    // Missing keys keep their defaults; a file that is not a JSON object is refused with `error`.
    static bool Parse(const std::string& text, BootSettings& out, std::string& error);
    static std::string PackagedPath();
};

// The component of the first scene that starts the game: device settings, framework bridges and the
// resource chain from the bundle manager to the title state. Lives for the process.
class GameApp : public framework::SingletonMono<GameApp> {
public:
    using LoadType = framework::ABMgr::AssetBundleLoadType;
    using SavePath = framework::ABMgr::ResVerSavePath;

    bool m_OnlyUseLocalRes = true;
    bool m_DeleteOtherVersionSave = false;
    bool m_IsShowAd = true;
    bool m_HidePet = true;
    LoadType m_AssetBundleLoadType = LoadType::LoadFromCacheOrDownload;
    SavePath m_ResVerSavePath = SavePath::StreamingAssets;
    int m_GameScreenWidth = 0;
    int m_GameScreenHeight = 0;
    BootSettings settings;

    static constexpr int kTargetFrameRate = 40;
    static constexpr const char* kTestCountKey = "TEST_RES_UPDATE_CNT";
    static constexpr const char* kTestUrlKey = "TEST_RES_UPDATE_URL";
    static constexpr const char* kSaveTag = "GameApp.OnDestroy";
    static constexpr const char* kVersionFileError = "版本文件解析失败，请联系客服";
    static constexpr const char* kTryNetwork = "或尝试连接网络更新";

    void Awake() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& visitor) override;

    int GameScreenWidth();
    int GameScreenHeight();
    static void QuitGame();
    std::string GetResServerUrl();
    std::string GetNormalResServerUrl() const;
    std::string StatisticsServerUrl() const;
    // The save service's base address ("<host>/TambleTool/Save/"); empty while no host is set.
    std::string SaveServerUrl() const;
    // Whether a stored test resource address may be used: http or https only.
    static bool IsWebAddress(const std::string& url);

    // The boot steps (only the boot calls them).
    void ABMgrInit();
    void OnABMgrInit(int code);
    // One warning per missing asset or level, naming it.
    void OnLoadFailed(const std::string& bundle, const std::string& asset, const std::string& reason);
    void CheckResUpdate();
    engine::Routine IE_GameLogicStart();
    void GameLogicRun();
    void LoadTable();

    // True once the boot ended at the version-file dialog (the process then exits non-zero).
    static bool StartupStopped() {
        TAMBLE_PATCH(bool, "Tamble.GameApp.StartupStopped");
        return s_stopped;
    }
    // The message the dialog showed (empty while the boot goes on).
    const std::string& stopMessage() const {
        TAMBLE_PATCH(const std::string&, "Tamble.GameApp.stopMessage", this);
        return m_StopMessage;
    }

private:
    void StopAtDialog(const std::string& message);
    static inline bool s_stopped = false;
    std::string m_StopMessage;
};

}  // namespace Tamble
