#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/script/PatchSlot.h"

namespace Tamble {

// One interface per outside service the service manager reaches. This build has no vendor SDKs: the
// local implementations below keep everything on the machine.

// Game analytics and the engine's analytics sink share one event form.
class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;
    // Starts the service; returns the device id it reports.
    virtual std::string Start(const std::string& appId, const std::string& channel) = 0;
    virtual void SetAccount(const std::string& accountId) = 0;
    virtual void Record(const std::string& kind, const std::string& name, const nlohmann::ordered_json& params) = 0;
    virtual void End() = 0;
};

class ICrashReportService {
public:
    virtual ~ICrashReportService() = default;
    virtual void Init(const std::string& appId, bool debug) = 0;
    virtual void EnableExceptionHandler() = 0;
    // What the service reports by itself besides crashes: nothing, or the game's log lines too.
    enum class AutoReport { None, LogLines };
    virtual void SetAutoReportLevel(AutoReport level) = 0;
    // The handler the service hands its own log lines to.
    virtual void RegisterLogCallback(std::function<void(const std::string& line)> handler) = 0;
};

// Rewarded videos. Answers are delivered through the three registered handlers, always in a later
// frame on the main thread.
class IAdsService {
public:
    using Answer = std::function<void()>;
    virtual ~IAdsService() = default;
    virtual void Init(const std::string& appId) = 0;
    virtual void SetAnswers(Answer showFailed, Answer rewardSuccess, Answer rewardFailed) = 0;
    virtual void Preload() = 0;
    virtual bool CouldShow(const std::string& sceneId) = 0;
    virtual void Show(const std::string& sceneId) = 0;
    virtual void ReportShown(const std::string& sceneId) = 0;
    virtual void ReportRejected(const std::string& sceneId) = 0;
};

class IRemoteSettingsService {
public:
    virtual ~IRemoteSettingsService() = default;
    // The handler runs on every update, in a later frame than the request.
    virtual void Subscribe(std::function<void()> onUpdated) = 0;
    virtual float GetFloat(const std::string& key, float def) = 0;
    virtual int GetInt(const std::string& key, int def) = 0;
    virtual bool GetBool(const std::string& key, bool def) = 0;
    virtual std::string GetString(const std::string& key, const std::string& def) = 0;
};

// Work that must run on the main thread in a later frame than the call that queued it.
class ServiceQueue {
public:
    static void Post(std::function<void()> fn);
    // Runs what was queued before this call (what those queue runs in the next frame).
    static void Drain();
    static void Clear();
    static void Attach();
    static size_t pending();
};

// Analytics as JSON lines in the persistent folder, under an app-scoped random id kept in the
// preferences (no hardware id).
class LocalAnalytics : public IAnalyticsService {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr const char* kIdKey = "AnalyticsInstallId";
    std::string Start(const std::string& appId, const std::string& channel) override;
    void SetAccount(const std::string& accountId) override {
        TAMBLE_PATCH(void, "Tamble.LocalAnalytics.SetAccount", this, accountId);
        account_ = accountId;
    }
    void Record(const std::string& kind, const std::string& name, const nlohmann::ordered_json& params) override;
    void End() override;
    static std::string FilePath();

private:
    std::string account_;
};

class LocalCrashReport : public ICrashReportService {
public:
    static constexpr const char* kFileName = "crash_backtrace.txt";
    void Init(const std::string& appId, bool debug) override;
    // Installs the signal handler when the game's own executable allowed it, never under sanitizers.
    void EnableExceptionHandler() override;
    void SetAutoReportLevel(AutoReport level) override;
    void RegisterLogCallback(std::function<void(const std::string& line)> handler) override;
    static inline bool handlerAllowed = false;
    AutoReport autoReport = AutoReport::None;
    std::function<void(const std::string& line)> logCallback;
    static bool handlerInstalled();
};

// Stands in for a rewarded video: a full-screen panel counting down `seconds` in a window, one frame
// headless, then the configured outcome.
class LocalAds : public IAdsService {
public:
    enum class Outcome { RewardSuccess, RewardFailed, ShowFailed, Unavailable };
    static Outcome ParseOutcome(const std::string& text);

    Outcome outcome = Outcome::RewardSuccess;
    float seconds = 3.f;

    void Init(const std::string&) override {
        TAMBLE_PATCH(void, "Tamble.LocalAds.Init", this);
        inited_ = true;
    }
    void SetAnswers(Answer showFailed, Answer rewardSuccess, Answer rewardFailed) override;
    void Preload() override { TAMBLE_PATCH(void, "Tamble.LocalAds.Preload", this); }
    bool CouldShow(const std::string& sceneId) override;
    void Show(const std::string& sceneId) override;
    void ReportShown(const std::string&) override { TAMBLE_PATCH(void, "Tamble.LocalAds.ReportShown", this); }
    void ReportRejected(const std::string&) override {
        TAMBLE_PATCH(void, "Tamble.LocalAds.ReportRejected", this);
    }
    bool inited() const {
        TAMBLE_PATCH(bool, "Tamble.LocalAds.inited", this);
        return inited_;
    }
    // Whether a show opens the panel (a window) or answers in the next frame (headless).
    bool showPanel = false;

private:
    void Answer_(Outcome o);
    bool inited_ = false;
    // Answers queued or waiting on the panel check this, so a replaced service is never called.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    Answer showFailed_, rewardSuccess_, rewardFailed_;
};

// Remote settings from "remote_settings.json" in the package, replaced by the same file in the
// persistent folder when that one reads as a JSON object.
class LocalRemoteSettings : public IRemoteSettingsService {
public:
    static constexpr const char* kFileName = "remote_settings.json";
    void Subscribe(std::function<void()> onUpdated) override;
    float GetFloat(const std::string& key, float def) override;
    int GetInt(const std::string& key, int def) override;
    bool GetBool(const std::string& key, bool def) override;
    std::string GetString(const std::string& key, const std::string& def) override;
    void Load();

    nlohmann::json values = nlohmann::json::object();
};

}  // namespace Tamble
