#pragma once

#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

class Game;

// The title window: start or continue, settings, privacy consent, the version text with its hidden
// developer entry.
class StartWindow : public SingleWindow<StartWindow> {
public:
    struct SaveSlot {
        std::shared_ptr<Game> game;  // always null
        bool hasFile = false;
    };
    static constexpr const char* kPrivacyKey = "PrivacyState";
    static constexpr int kDeveloperTaps = 10;

    engine::Ref<engine::Text> verText;
    engine::Ref<engine::Text> m_ContinueBtnTxt;
    engine::Ref<engine::Toggle> m_PrivacyToggle;
    int m_PrivacyState = 0;
    int showUIGMClickCnt = 0;
    static inline std::shared_ptr<SaveSlot> gameSave;

    // Raised at the tenth tap on the version text when the game runs with --dev.
    static inline engine::Event<> onOpenDeveloperPanel;
    // Raised by the settings button; the settings window opens itself on it.
    static inline engine::Event<> onOpenSettings;

    void Awake() override;
    void OnShow() override;
    void OnClickStartGame();
    void ContinueGame();
    void NewGame();
    void OnClickSetting();
    void OnClickPrivacyBtn();
    void SetPrivacyStateOK();
    void OnPrivacyValueChange(bool ticked);
    void OnClickShowUIDebugMain();
};

// The privacy consent dialog over the title: OK consents, cancel quits, the link opens the policy.
class PrivacyConfirm : public SingleWindow<PrivacyConfirm> {
public:
    void OnClickOK();
    void OnClickCancel();
    void OnClickLink();

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.PrivacyConfirm.AniType", this);
        return WinAniType::ScaleSmall2Big;
    }
};

}  // namespace Tamble
