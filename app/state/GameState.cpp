/*
 * Drives the load that all states share. OnEnter starts a coroutine that runs the state's two load
 * phases in order, sends their progress to the loading screen, then calls OnAllLoadEnd. Clearing
 * the manager's loading flag comes last, because that announces the end of the load and allows the
 * next switch.
 */
#include "app/state/GameState.h"

#include "app/state/GameStateManager.h"
#include "app/state/ShellWindows.h"
#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

std::string IGameState::TextForm() const {
    TAMBLE_PATCH(std::string, "Tamble.IGameState.TextForm", this);
    std::string type = StateClassName();
    // Only a leading prefix is swapped; 8 is the length of "Tamble::".
    if (type.rfind("Tamble::", 0) == 0) type = "Tamble." + type.substr(8);
    return gameObject()->name + " (" + type + ")";
}

// Tries the name first, then the manager's own object, and creates a bare object only when both
// are missing.
engine::GameObject* GameStateManagerObject() {
    if (engine::GameObject* go = engine::GameObject::Find("GameStateManager")) return go;
    if (GameStateManager* mgr = GameStateManager::Instance()) return mgr->gameObject();
    return engine::GameObject::Create("GameStateManager");
}

void GameStateBase::OnEnter() {
    TAMBLE_PATCH(void, "Tamble.GameStateBase.OnEnter", this);
    StartCoroutine(IE_LoadRes());
}

engine::Routine GameStateBase::LoadResOne(ProgressFn pro) {
    TAMBLE_PATCH_CO("Tamble.GameStateBase.LoadResOne", this, pro);
    co_await engine::NextFrame{};
    if (pro) pro(1.f);
}

engine::Routine GameStateBase::LoadResTwo(ProgressFn pro) {
    TAMBLE_PATCH_CO("Tamble.GameStateBase.LoadResTwo", this, pro);
    co_await engine::NextFrame{};
    if (pro) pro(1.f);
}

engine::Routine GameStateBase::IE_LoadRes() {
    TAMBLE_PATCH_CO("Tamble.GameStateBase.IE_LoadRes", this);
    GameStateManager* mgr = GameStateManager::Instance();
    // The screen is looked up at each report, so it may be absent or replaced during the load.
    auto first = [](float f) {
        if (ILoadingScreen* screen = LoadingScreen()) screen->SetResPro(f, false);
    };
    auto second = [](float f) {
        if (ILoadingScreen* screen = LoadingScreen()) screen->SetResPro(f, true);
    };
    mgr->onSwitchStep.Invoke("LoadResOne");
    engine::Routine one = LoadResOne(first);
    co_await std::move(one);
    co_await engine::EndOfFrame{};
    mgr->onSwitchStep.Invoke("LoadResTwo");
    engine::Routine two = LoadResTwo(second);
    co_await std::move(two);
    co_await engine::EndOfFrame{};
    mgr->onSwitchStep.Invoke("OnAllLoadEnd");
    OnAllLoadEnd();
    mgr->onSwitchStep.Invoke("CameraFilter");
    ShellWindows::Get().SetCameraFilterVisible(!IsTitleState());
    co_await engine::EndOfFrame{};
    mgr->SetIsLoading(false);
}

}  // namespace Tamble
