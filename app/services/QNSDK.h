#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/script/PatchSlot.h"

namespace Tamble {

struct SafeRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SafeRect&) const = default;
};

// The native side of the bridge. This build has no platform implementation.
class QNSDKImpl {
public:
    virtual ~QNSDKImpl() = default;
    virtual void GoComment() { TAMBLE_PATCH(void, "Tamble.QNSDKImpl.GoComment", this); }
    virtual SafeRect GetSafeArea() {
        TAMBLE_PATCH(SafeRect, "Tamble.QNSDKImpl.GetSafeArea", this);
        return DefaultSafeArea();
    }
    virtual bool IsiCloudUseful() {
        TAMBLE_PATCH(bool, "Tamble.QNSDKImpl.IsiCloudUseful", this);
        return false;
    }
    virtual void UploadSave(const std::string&) { TAMBLE_PATCH(void, "Tamble.QNSDKImpl.UploadSave", this); }
    virtual void DownloadSave() { TAMBLE_PATCH(void, "Tamble.QNSDKImpl.DownloadSave", this); }
    // The whole screen as the boot recorded it.
    static SafeRect DefaultSafeArea();
};

// The iOS side of the bridge: the same answers as the base (no platform code runs here).
class QNSDKiOSImpl : public QNSDKImpl {
public:
    bool RealDeviceSafeAreaUseful = false;
};

class QNSDK {
public:
    std::unique_ptr<QNSDKImpl> sdk;

    void GoComment();
    // Fixed at the first call for the life of the object.
    SafeRect GetSafeArea();
    bool IsiCloudUseful();
    void UploadSave(const std::string& data);
    void DownloadSave();

private:
    SafeRect safeArea;
    bool hadSafeArea = false;
};

class GameCenterImpl {
public:
    static constexpr const char* BOARD_TOTAL_SCORE = "zentrik.tamble.score";
    virtual ~GameCenterImpl() = default;
    virtual bool ModuleExist() {
        TAMBLE_PATCH(bool, "Tamble.GameCenterImpl.ModuleExist", this);
        return false;
    }
    virtual bool IsAuthenticated() {
        TAMBLE_PATCH(bool, "Tamble.GameCenterImpl.IsAuthenticated", this);
        return false;
    }
    virtual void Authenticate(const std::function<void(bool)>& handler) {
        TAMBLE_PATCH(void, "Tamble.GameCenterImpl.Authenticate", this, handler);
        if (handler) handler(false);
    }
    virtual void ShowLeaderboardUI() { TAMBLE_PATCH(void, "Tamble.GameCenterImpl.ShowLeaderboardUI", this); }
    virtual void ReportScore(long long, const std::string&) {
        TAMBLE_PATCH(void, "Tamble.GameCenterImpl.ReportScore", this);
    }
};

// The implementation the game is created with: no platform leaderboard.
class GameCenterAndroidImpl : public GameCenterImpl {};

class GameCenter {
public:
    GameCenter();
    std::unique_ptr<GameCenterImpl> sdk;

    void Authenticate(const std::function<void(bool)>& handler);
    bool ModuleExist();
    bool IsAuthenticated();
    void ShowLeaderboardUI();
    void ReportScore(long long score, const std::string& board);
};

// Events to the engine's own analytics sink, each with the time now.
class EngineAnalyticsUtil {
public:
    static void CustomEvent(const std::string& name);
    static void CustomEvent_InternetReachability(const std::string& name);
    static void CustomEvent_AllowCarrierData(const std::string& name);
};

}  // namespace Tamble
