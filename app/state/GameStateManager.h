#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/GameState.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/SingletonMono.h"

namespace Tamble {

// The loading screen as the switch drives it (the window itself lives with the user interface, which
// installs itself here when its component starts).
class ILoadingScreen {
public:
    virtual ~ILoadingScreen() = default;
    virtual void ShowLoading() = 0;
    virtual void SetBundlePro(float fraction, bool unloading) = 0;
    virtual void SetResPro(float fraction, bool second) = 0;
    virtual void HideLoading() = 0;
};

ILoadingScreen*& LoadingScreen();

// The single state switcher: one switch at a time, behind the loading screen.
class GameStateManager : public framework::SingletonMono<GameStateManager> {
public:
    using BeforeCleanLastState = engine::Event<>;
    using OnStateExit = engine::Event<IGameState*>;
    using OnLoadEnd = engine::Event<IGameState*>;

    engine::Ref<IGameState> curState, lastState, nextState;
    BeforeCleanLastState beforeCleanLastState;
    OnStateExit onStateExit;
    OnLoadEnd onLoadEnd;
    float fadeInTime = 1.f;
    std::optional<bool> isLoading;
    float m_LastGCTime = 0.f;
    engine::ControllerPtr controller_card, controller_jian, controller_fazhang, controller_dajian;

    static constexpr float kGCInterval = 900.f;

    void ChangeState(IGameState* state);
    void ChangeToLastState() {
        TAMBLE_PATCH(void, "Tamble.GameStateManager.ChangeToLastState", this);
        ChangeState(lastState.get());
    }
    IGameState* CurState() const {
        TAMBLE_PATCH(IGameState*, "Tamble.GameStateManager.CurState", this);
        return curState.get();
    }
    IGameState* LastState() const {
        TAMBLE_PATCH(IGameState*, "Tamble.GameStateManager.LastState", this);
        return lastState.get();
    }
    IGameState* NextState() const {
        TAMBLE_PATCH(IGameState*, "Tamble.GameStateManager.NextState", this);
        return nextState.get();
    }
    bool IsLoading() const {
        TAMBLE_PATCH(bool, "Tamble.GameStateManager.IsLoading", this);
        return isLoading.value_or(false);
    }
    // IsLoading of the manager when one exists (never creates it).
    static bool SwitchInProgress();
    void SetIsLoading(bool value);

    engine::ControllerPtr ControllerJian() const {
        TAMBLE_PATCH(engine::ControllerPtr, "Tamble.GameStateManager.ControllerJian", this);
        return controller_jian;
    }
    engine::ControllerPtr ControllerFaZhang() const {
        TAMBLE_PATCH(engine::ControllerPtr, "Tamble.GameStateManager.ControllerFaZhang", this);
        return controller_fazhang;
    }
    engine::ControllerPtr ControllerDaJian() const {
        TAMBLE_PATCH(engine::ControllerPtr, "Tamble.GameStateManager.ControllerDaJian", this);
        return controller_dajian;
    }
    void LoadController(std::function<void()> done);
    void OverrideControler(engine::ControllerPtr& slot);
    void FadeInBegin();

    // Each step of a switch by name, as it happens (diagnostics and tests).
    engine::Event<std::string_view> onSwitchStep;

    // Companion level of a room scene: the name cut before its last "_", every "l" turned into "s";
    // empty when the name has no "_".
    static std::string CompanionSceneName(const std::string& levelName);
    static bool IsHomeOrDungeon(const IGameState* state);

private:
    void Step(std::string_view name) {
        TAMBLE_PATCH(void, "Tamble.GameStateManager.Step", this, name);
        onSwitchStep.Invoke(name);
    }
    engine::Routine IE_BeginChangeState();
    engine::Routine IE_CleanOldAndPreLoadNew();
    engine::Routine IE_DoSwitch();
    engine::Routine IE_LoadController(std::function<void()> done);
    engine::Routine IE_FadeIn();
    std::vector<std::string> preload_;
};

}  // namespace Tamble
