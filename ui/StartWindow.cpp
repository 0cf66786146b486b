/*
 * Runs the title screen: it shows the version and a start or continue button, keeps the player's
 * privacy answer in the preferences, and hands over to a game. OnShow loads the answer and opens
 * PrivacyConfirm while there is none; the dialog reports consent back through StartWindow. A start
 * tap must pass the consent check, then it either loads the save file or shows the story that is
 * given NewGame as its callback. Both windows work on m_PrivacyState: 0 is unanswered, 1 agreed,
 * -1 unticked.
 */
#include "ui/StartWindow.h"

#include "app/Analytics.h"
#include "app/Game.h"
#include "app/GameApp.h"
#include "app/state/GameStateManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "tables/QNLocalize.h"
#include "ui/StaticTextLocalize.h"
#include "ui/Tip.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIStory.h"

namespace Tamble {

void StartWindow::Awake() {
    TAMBLE_PATCH(void, "Tamble.StartWindow.Awake", this);
    SingleWindow<StartWindow>::Awake();
    // References already set are kept; the lookup by child name fills the empty ones.
    if (!verText) verText = FindChildComponent<engine::Text>(gameObject(), "Version");
    if (!m_ContinueBtnTxt) m_ContinueBtnTxt = FindChildComponent<engine::Text>(gameObject(), "StartText");
    if (!m_PrivacyToggle) m_PrivacyToggle = FindChildComponent<engine::Toggle>(gameObject(), "PrivacyToggle");
    if (m_PrivacyToggle)
        m_PrivacyToggle->onValueChanged.Add(this, "OnPrivacyValueChange",
                                            [this](bool v) { OnPrivacyValueChange(v); });
    gameSave = std::make_shared<SaveSlot>();
    gameSave->hasFile = Game::ExistsSaveFile();
}

void StartWindow::OnShow() {
    TAMBLE_PATCH(void, "Tamble.StartWindow.OnShow", this);
    m_PrivacyState = engine::Prefs::GetInt(kPrivacyKey, 0);
    // Set without notifying: OnPrivacyValueChange would store an unanswered 0 as -1, and the
    // dialog would not come up at the next show.
    if (m_PrivacyToggle) m_PrivacyToggle->SetIsOnWithoutNotify(m_PrivacyState == 1);
    // An earlier refusal (-1) does not bring the dialog back; the player then has to tick the
    // toggle.
    if (m_PrivacyState == 0) PrivacyConfirm::Instance()->Show();
    if (verText)
        verText->SetText(framework::ABMgr::ApplicationVersion() + "\n" +
                         framework::ABMgr::BundleInfoMgrLocal().m_Version);
    if (m_ContinueBtnTxt) {
        TextLocalizeAdapter adapter(m_ContinueBtnTxt.get());
        QNLocalizeEx::Localize(&adapter, gameSave && gameSave->hasFile ? "继续游戏" : "开始游戏");
    }
    showUIGMClickCnt = 0;
    if (verText) {
        // Added at every show (the listener keys it, so it is never doubled).
        UGUIEventListener::Get(verText->gameObject())
            ->onClick.Add(this, "OnClickShowUIDebugMain",
                          [this](engine::GameObject*) { OnClickShowUIDebugMain(); });
    }
}

void StartWindow::OnClickShowUIDebugMain() {
    TAMBLE_PATCH(void, "Tamble.StartWindow.OnClickShowUIDebugMain", this);
    showUIGMClickCnt += 1;
    // With kDeveloperTaps at 10, the ninth tap gives 9 <= 9 and returns; the tenth gets through.
    if (showUIGMClickCnt <= kDeveloperTaps - 1) return;
    // Reset before the dev check, so the count starts over in either kind of run.
    showUIGMClickCnt = 0;
    // A developer facility: players of a normal run have no panel behind the taps.
    if (!engine::Engine::Instance().options().dev) return;
    engine::Log::Info("Developer panel opened from the title");
    onOpenDeveloperPanel.Invoke();
}

void StartWindow::OnClickStartGame() {
    TAMBLE_PATCH(void, "Tamble.StartWindow.OnClickStartGame", this);
    // Stops both 0 and -1: an unanswered question blocks the start just as a refusal does.
    if (m_PrivacyState != 1) {
        Tip::Instance()->Show(QNLocalizeEx::Localize(std::string("阅读并同意下面的隐私政策，方可进入游戏")),
                              1.5f);
        return;
    }
    // A second tap while the first one's switch or story runs would start a second record.
    if (GameStateManager::Instance()->IsLoading() || UIStory::Instance()->IsVisible()) return;
    // Read again at the tap, because the answer stored by Awake may be out of date by now.
    gameSave->hasFile = Game::ExistsSaveFile();
    if (gameSave->hasFile) {
        ContinueGame();
    } else {
        // The story is a scene of its own: the title's buttons would stand over it and look alive.
        Hide();
        UIStory::Instance()->ShowStory("guide", [this] { NewGame(); });
    }
}

// Makes the loaded record the current game. A load that yields null is reported to analytics and
// falls through to NewGame, so the tap still leads into a game.
void StartWindow::ContinueGame() {
    TAMBLE_PATCH(void, "Tamble.StartWindow.ContinueGame", this);
    Game::SetCurrent(Game::LoadSaveFile());
    if (const auto& game = Game::current()) {
        game->CheckInitChar();
        game->OnLoaded();
        return;
    }
    Analytics::SaveFileLoadError();
    NewGame();
}

// Reached from the story's callback and from a failed load. The new Game is made current before
// its setup calls run.
void StartWindow::NewGame() {
    TAMBLE_PATCH(void, "Tamble.StartWindow.NewGame", this);
    Game::SetCurrent(std::make_shared<Game>());
    const auto& game = Game::current();
    game->CheckInitChar();
    game->Init();
    game->Reset(true, false);
}

void StartWindow::OnClickSetting() {
    TAMBLE_PATCH(void, "Tamble.StartWindow.OnClickSetting", this);
    onOpenSettings.Invoke();
}

void StartWindow::OnClickPrivacyBtn() {
    TAMBLE_PATCH(void, "Tamble.StartWindow.OnClickPrivacyBtn", this);
    GameApp* app = GameApp::Instance();
    // Without a GameApp the address is empty too, so both cases end in the log line below.
    const std::string url = app ? app->settings.privacyUrl : std::string();
    if (url.empty()) {
        engine::Log::Info("Privacy policy page: no address set");
        return;
    }
    // The address comes from the settings file: the engine opens only plain http(s) addresses.
    engine::Engine::Instance().OpenURL(url);
}

void StartWindow::SetPrivacyStateOK() {
    TAMBLE_PATCH(void, "Tamble.StartWindow.SetPrivacyStateOK", this);
    // The tick is set silently and the handler called directly, so consent is stored once, even if
    // the toggle is missing or already ticked.
    if (m_PrivacyToggle) m_PrivacyToggle->SetIsOnWithoutNotify(true);
    OnPrivacyValueChange(true);
}

void StartWindow::OnPrivacyValueChange(bool ticked) {
    TAMBLE_PATCH(void, "Tamble.StartWindow.OnPrivacyValueChange", this, ticked);
    // An answer never goes back to 0, so once one is stored OnShow stops opening the dialog.
    m_PrivacyState = ticked ? 1 : -1;
    engine::Prefs::SetInt(kPrivacyKey, m_PrivacyState);
    engine::Prefs::Save();
}

void PrivacyConfirm::OnClickOK() {
    TAMBLE_PATCH(void, "Tamble.PrivacyConfirm.OnClickOK", this);
    StartWindow::Instance()->SetPrivacyStateOK();
    Hide();
}

// Stores no answer, so a 0 in the preferences stays and the question returns at the next launch.
void PrivacyConfirm::OnClickCancel() {
    TAMBLE_PATCH(void, "Tamble.PrivacyConfirm.OnClickCancel", this);
    GameApp::QuitGame();
}

// Leaves the dialog open, as reading the policy is not an answer.
void PrivacyConfirm::OnClickLink() {
    TAMBLE_PATCH(void, "Tamble.PrivacyConfirm.OnClickLink", this);
    StartWindow::Instance()->OnClickPrivacyBtn();
}

}  // namespace Tamble
