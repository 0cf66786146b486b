/*
 * Reads the packaged boot settings and drives start-up from the first component's Awake to the
 * title state. Control passes through a chain of callbacks: Awake starts ABMgrInit, whose result
 * code reaches OnABMgrInit; that either stops at an error dialog or goes on to CheckResUpdate,
 * IE_GameLogicStart, GameLogicRun and LoadTable. The steps share m_OnlyUseLocalRes, which starts
 * from the settings and turns true when no server address exists or the server fails. Each step
 * depends on what the one before it loaded, so their order matters.
 */
#include "app/GameApp.h"

#include "app/state/ShellWindows.h"
#include "engine/core/ResetRegistry.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Analytics.h"
#include "app/Game.h"
#include "app/LuaPatchMgr.h"
#include "app/PlatformUtil.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "dungeon/SceneManager.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/core/TimeManagerBase.h"
#include "framework/core/Util.h"
#include "monsters/BehaviorAssets.h"
#include "monsters/TimeManager.h"
#include "tables/QNLocalize.h"
#include "tables/TblConfig.h"
#include "tables/TblLoader.h"

namespace Tamble {

using framework::ABMgr;

std::string BootSettings::PackagedPath() {
    TAMBLE_PATCH(std::string, "Tamble.BootSettings.PackagedPath");
    return engine::Paths::PackageDir() + "/settings.json";
}

// A value of the wrong type counts as a missing key, so the call still returns true and `out`
// keeps what it held. When the text is refused, `out` is untouched and `error` is set.
bool BootSettings::Parse(const std::string& text, BootSettings& out, std::string& error) {
    TAMBLE_PATCH(bool, "Tamble.BootSettings.Parse", text, out, error);
    nlohmann::json j = engine::ParseJsonBounded(text);
    if (!j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // No conversion is made: "showAd": 1 or "showAd": "false" leaves showAd as it was, and only a
    // JSON true or false replaces it.
    auto flag = [&](const char* key, bool& v) {
        if (j.contains(key) && j[key].is_boolean()) v = j[key];
    };
    auto str = [&](const char* key, std::string& v) {
        if (j.contains(key) && j[key].is_string()) v = j[key];
    };
    flag("onlyUseLocalRes", out.onlyUseLocalRes);
    flag("deleteOtherVersionSave", out.deleteOtherVersionSave);
    flag("showAd", out.showAd);
    flag("hidePet", out.hidePet);
    str("resBaseUrl", out.resBaseUrl);
    str("statisticsHost", out.statisticsHost);
    str("saveServiceHost", out.saveServiceHost);
    str("privacyUrl", out.privacyUrl);
    str("contactGroup", out.contactGroup);
    str("contactEmail", out.contactEmail);
    str("hotfixPublicKey", out.hotfixPublicKey);
    str("leaderboardHost", out.leaderboardHost);
    str("leaderboardClearance", out.leaderboardClearance);
    // Only whole numbers from 1 to 65535 are taken. 8080 replaces the default, while 0, 70000 or
    // the text "8080" leaves 50005 in place.
    if (j.contains("leaderboardPort") && j["leaderboardPort"].is_number_integer()) {
        const int port = j["leaderboardPort"];
        if (port > 0 && port < 65536) out.leaderboardPort = port;
    }
    // Entries are taken one by one, so a non-string id is skipped without losing the others.
    if (j.contains("serviceIds") && j["serviceIds"].is_object())
        for (auto& [k, v] : j["serviceIds"].items())
            if (v.is_string()) out.serviceIds[k] = v;
    return true;
}

// The settings must be read and copied before ABMgrInit, which uses both m_OnlyUseLocalRes and
// settings.resBaseUrl to choose between server and local resources.
void GameApp::Awake() {
    TAMBLE_PATCH(void, "Tamble.GameApp.Awake", this);
    framework::SingletonMono<GameApp>::Awake();
    // The build's settings come first: everything below and every later reader sees them.
    std::ifstream in(BootSettings::PackagedPath(), std::ios::binary);
    // A missing file is accepted silently and leaves the defaults of BootSettings; a file that is
    // there but cannot be parsed also leaves them, with a warning.
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        std::string error;
        if (!BootSettings::Parse(ss.str(), settings, error))
            engine::Log::Warn("Boot settings " + BootSettings::PackagedPath() + " ignored: " + error);
    }
    // These copies replace whatever the four fields held before Awake, so the settings decide
    // their values from here on.
    m_OnlyUseLocalRes = settings.onlyUseLocalRes;
    m_DeleteOtherVersionSave = settings.deleteOtherVersionSave;
    m_IsShowAd = settings.showAd;
    m_HidePet = settings.hidePet;
    Game::deleteOtherVersionSave = m_DeleteOtherVersionSave;
    // The flag is static and outlives the component, so it is cleared here for a new boot.
    s_stopped = false;
    m_StopMessage.clear();

    m_GameScreenWidth = GameScreenWidth();
    m_GameScreenHeight = GameScreenHeight();
    transform()->SetLocalPosition({0, 0, 0});
    transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    transform()->SetLocalScale({1, 1, 1});
    engine::Engine::Instance().SetScreenSleepAllowed(false);
    // The time manager's object comes later in the boot scene and registers itself when it wakes; asking
    // for the instance here would make a bare one without its slow-motion clips.
    if (engine::GameObject* go = engine::GameObject::Find("TimeManager"))
        if (auto* tm = go->GetComponent<TimeManager>()) framework::TimeManagerBase::SetManager(tm);
    engine::Engine::Instance().SetTargetFrameRate(kTargetFrameRate);
    ABMgrInit();
    Analytics::GameStartEvents();
}

// Without a current record there is nothing to write, as when the boot ended early. Passing true
// turns on the tag check, so the 3-second rule of Game::DoSave may skip this save.
void GameApp::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.GameApp.OnDestroy", this);
    if (Game::current()) Game::Save(kSaveTag, true);
}

// Zero means not measured yet. The first non-zero width is kept, so a later change of the drawable
// size does not show here.
int GameApp::GameScreenWidth() {
    TAMBLE_PATCH(int, "Tamble.GameApp.GameScreenWidth", this);
    if (m_GameScreenWidth == 0) m_GameScreenWidth = engine::Engine::Instance().drawableSize().x;
    return m_GameScreenWidth;
}

int GameApp::GameScreenHeight() {
    TAMBLE_PATCH(int, "Tamble.GameApp.GameScreenHeight", this);
    if (m_GameScreenHeight == 0) m_GameScreenHeight = engine::Engine::Instance().drawableSize().y;
    return m_GameScreenHeight;
}

void GameApp::QuitGame() {
    TAMBLE_PATCH(void, "Tamble.GameApp.QuitGame");
    engine::Engine::Instance().Quit();
}

// Does not check for an empty base: that would give "/" plus the version, which ABMgrInit would
// take for a server address. GetResServerUrl tests the base first.
std::string GameApp::GetNormalResServerUrl() const {
    TAMBLE_PATCH(std::string, "Tamble.GameApp.GetNormalResServerUrl", this);
    return settings.resBaseUrl + "/" + ABMgr::ApplicationVersion();
}

// An empty result means that no host is configured, so callers can test for it instead of getting
// a bare path.
std::string GameApp::StatisticsServerUrl() const {
    TAMBLE_PATCH(std::string, "Tamble.GameApp.StatisticsServerUrl", this);
    if (settings.statisticsHost.empty()) return {};
    return settings.statisticsHost + "/TambleTool/GameLog/AddLogPost.php";
}

std::string GameApp::SaveServerUrl() const {
    TAMBLE_PATCH(std::string, "Tamble.GameApp.SaveServerUrl", this);
    if (settings.saveServiceHost.empty()) return {};
    return settings.saveServiceHost + "/TambleTool/Save/";
}

bool GameApp::IsWebAddress(const std::string& url) {
    TAMBLE_PATCH(bool, "Tamble.GameApp.IsWebAddress", url);
    // The engine's rule for plain web addresses: the resource loader treats only lower-case http(s)
    // addresses as remote (and checks their bundles' hashes).
    return engine::Engine::IsOpenableURL(url);
}

// Not a plain getter: in a developer run each call uses up one stored test try. With a count of 2
// and a valid test address, two calls return that address and the third returns the normal one.
std::string GameApp::GetResServerUrl() {
    TAMBLE_PATCH(std::string, "Tamble.GameApp.GetResServerUrl", this);
    // The test server is a developer facility: without --dev the stored keys are left untouched.
    if (engine::Engine::Instance().options().dev) {
        const int count = engine::Prefs::GetInt(kTestCountKey, 0);
        // The count is lowered and saved before the address is looked at, so an empty or refused
        // address also uses up a try.
        if (count > 0) {
            engine::Prefs::SetInt(kTestCountKey, count - 1);
            engine::Prefs::Save();
            std::string url = engine::Prefs::GetString(kTestUrlKey, "");
            // A stored text is anyone's input: only a web address goes to the resource loader.
            if (!url.empty() && IsWebAddress(url)) return url;
            // Only the length of the refused text is logged, not the text itself.
            if (!url.empty())
                engine::Log::Warn("Test resource address ignored (not a plain http or https address): " +
                                  std::to_string(url.size()) + " bytes");
        }
    }
    if (settings.resBaseUrl.empty()) return {};
    return GetNormalResServerUrl();
}

void GameApp::ABMgrInit() {
    TAMBLE_PATCH(void, "Tamble.GameApp.ABMgrInit", this);
    // Asked once and kept in a local, because a second call could use up another test try.
    const std::string url = GetResServerUrl();
    // Without any server address there is nothing to ask: local resources only.
    const bool localOnly = m_OnlyUseLocalRes || url.empty();
    // Written back so that OnABMgrInit takes its local-only branch when the address was empty,
    // even if the settings allowed a server.
    m_OnlyUseLocalRes = localOnly;
    // The callbacks hold this handle and test it before use, so a result that arrives after the
    // component is gone does nothing.
    engine::Ref<GameApp> self = this;
    ABMgr::Init(
        PlatformUtil::PlatformName(PlatformUtil::CurPlatform),
        PlatformUtil::GetStreamingAssetsPath(static_cast<int>(m_AssetBundleLoadType)),
        PlatformUtil::GetPersistentDataPath(),
        [self](int code) {
            if (self) self->OnABMgrInit(code);
        },
        localOnly, url, m_AssetBundleLoadType, m_ResVerSavePath, 10, 5);
    if (ABMgr* mgr = ABMgr::Instance()) {
        // Removing the handler first keeps it registered once if this step runs again.
        mgr->onLoadFailed.Remove(this, "OnLoadFailed");
        mgr->onLoadFailed.Add(this, "OnLoadFailed",
                              [self](const std::string& bundle, const std::string& asset, const std::string& reason) {
                                  if (self) self->OnLoadFailed(bundle, asset, reason);
                              });
    }
}

void GameApp::OnLoadFailed(const std::string& bundle, const std::string& asset, const std::string& reason) {
    TAMBLE_PATCH(void, "Tamble.GameApp.OnLoadFailed", this, bundle, asset, reason);
    // The reason is not part of the key: a second failure of the same asset stays silent even when
    // its reason differs.
    if (!engine::internal::FirstReport("load failed: " + bundle + "/" + asset)) return;
    engine::Log::Warn("cannot load " + asset + " of bundle " + bundle + (reason.empty() ? "" : ": " + reason));
}

// The code is a set of bits, and the boot goes on while one usable version list remains. A failed
// server request alone falls back to local resources; together with a missing packaged list it
// ends at the dialog.
void GameApp::OnABMgrInit(int code) {
    TAMBLE_PATCH(void, "Tamble.GameApp.OnABMgrInit", this, code);
    const bool serverFailed = (code & (ABMgr::kServerRequestFailed | ABMgr::kServerListInvalid)) != 0;
    const bool packagedBad = (code & (ABMgr::kPackagedListMissing | ABMgr::kPackagedListInvalid)) != 0;
    if (code == 0) {
        CheckResUpdate();
        return;
    }
    if (m_OnlyUseLocalRes) {
        if (packagedBad)
            StopAtDialog(QNLocalizeEx::Localize(std::string(kVersionFileError)));
        else
            CheckResUpdate();
        return;
    }
    // The server answered with a usable list, so a bad packaged list does not stop the boot here.
    if (!serverFailed) {
        CheckResUpdate();
        return;
    }
    // The server is of no use in this run, so the rest of the boot works with local resources.
    m_OnlyUseLocalRes = true;
    if (!packagedBad) {
        CheckResUpdate();
        return;
    }
    std::string message = QNLocalizeEx::Localize(std::string(kVersionFileError));
    // The network hint is added only when the request itself failed; a list that arrived but was
    // invalid gets the plain message.
    if (code & ABMgr::kServerRequestFailed) message += QNLocalizeEx::Localize(std::string(kTryNetwork));
    StopAtDialog(message);
}

// Ends the boot chain: no later step is started from here, and the dialog's callback quits the
// game.
void GameApp::StopAtDialog(const std::string& message) {
    TAMBLE_PATCH(void, "Tamble.GameApp.StopAtDialog", this, message);
    s_stopped = true;
    m_StopMessage = message;
    engine::Log::Error("Start-up stopped: the packaged version file in " +
                       PlatformUtil::GetStreamingAssetsPath(0) + " is missing or unreadable");
    // Neither button can go on without the version file; both quit instead of leaving an empty screen.
    ShellWindows::Get().ShowBootError(message, [] { QuitGame(); });
}

void GameApp::CheckResUpdate() {
    TAMBLE_PATCH(void, "Tamble.GameApp.CheckResUpdate", this);
    engine::Ref<GameApp> self = this;
    ABMgr::CheckResUpdate(
        [](float fraction, int64_t, int64_t) {
            ShellWindows::Get().RefreshUpdatePro(fraction);
        },
        [self](bool) {
            if (self) self->StartCoroutine(self->IE_GameLogicStart());
        });
}

engine::Routine GameApp::IE_GameLogicStart() {
    TAMBLE_PATCH_CO("Tamble.GameApp.IE_GameLogicStart", this);
    // Lets the current frame finish, so that GameLogicRun does not run inside the update's
    // completion callback.
    co_await engine::EndOfFrame{};
    GameLogicRun();
}

void GameApp::GameLogicRun() {
    TAMBLE_PATCH(void, "Tamble.GameApp.GameLogicRun", this);
    ShellWindows::Get().RefreshInitPro(0.f);
    for (const char* shader : {"Diffuse", "Transparent/Diffuse ZWrite", "Outlined/Diffuse"})
        framework::AvatarResourceBase::FindShader(shader);
    // Not awaited: operations called before the script has run use their own bodies.
    LuaPatchMgr* hotfix = LuaPatchMgr::Instance();
    // The key has to be in place before the load starts, since the script runs only when its
    // signature checks out.
    hotfix->m_PublicKey = settings.hotfixPublicKey;
    hotfix->LoadHotFix();
    engine::Ref<GameApp> self = this;
    // The global tree variables load beside the level list (their own bundle, nothing between them),
    // and the tables follow once both have come: before any level's trees, without a frame chain of
    // their own.
    auto waiting = std::make_shared<int>(2);
    // Counts the two loads down from 2, in whichever order they finish: the first leaves 1, the
    // second reaches 0 and loads the tables. The counter is shared because the callbacks can
    // outlive this function.
    auto arrived = [self, waiting] {
        if (--*waiting == 0 && self) self->LoadTable();
    };
    LevelDataMgr::Instance().LoadData(arrived);
    // The success flag is dropped, so a failed load still counts as arrived and the tables are not
    // held up by it.
    LoadBehaviorGlobals([arrived](bool) { arrived(); });
}

// The last step of the boot. The callbacks capture nothing of this component, so they work without
// it; the update window is hidden before the title state takes over.
void GameApp::LoadTable() {
    TAMBLE_PATCH(void, "Tamble.GameApp.LoadTable", this);
    TblConfig::Instance().LoadTables(
        [] {
            ShellWindows::Get().HideUpdateWindow();
            engine::Log::Info("Tables loaded: " + std::to_string(TblLoader::Instance().TblMgrCount()));
            GameStateManager::Instance()->ChangeState(StartState::Instance());
        },
        [](float fraction) {
            ShellWindows::Get().RefreshInitPro(fraction);
        },
        0);
}

// Passes just the four switches to the visitor, each under its field name; load type, save path
// and screen size are not passed.
void GameApp::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.GameApp.Visit", this, v);
    v.Visit("m_OnlyUseLocalRes", m_OnlyUseLocalRes);
    v.Visit("m_DeleteOtherVersionSave", m_DeleteOtherVersionSave);
    v.Visit("m_IsShowAd", m_IsShowAd);
    v.Visit("m_HidePet", m_HidePet);
}

}  // namespace Tamble
