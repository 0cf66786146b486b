#include "ui/GameStateLoadingUGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

void GameStateLoadingUGUI::Awake() {
    TAMBLE_PATCH(void, "Tamble.GameStateLoadingUGUI.Awake", this);
    SingleWindow<GameStateLoadingUGUI>::Awake();
    if (!text) text = FindChildComponent<engine::Text>(gameObject(), "Text");
    if (!img) img = FindChildComponent<engine::Image>(gameObject(), "Backdrop");
    LoadingScreen() = this;
}

void GameStateLoadingUGUI::Start() {
    TAMBLE_PATCH(void, "Tamble.GameStateLoadingUGUI.Start", this);
    // Subscribed once, when the screen starts.
    GameStateManager::Instance()->onLoadEnd.Add(this, "OnLoadEnd", [this](IGameState* s) { OnLoadEnd(s); });
}

void GameStateLoadingUGUI::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.GameStateLoadingUGUI.OnDestroy", this);
    if (LoadingScreen() == this) LoadingScreen() = nullptr;
}

std::string GameStateLoadingUGUI::ProgressText(float fraction) {
    TAMBLE_PATCH(std::string, "Tamble.GameStateLoadingUGUI.ProgressText", fraction);
    const float percent = fraction * 100.f;  // single precision, as shown
    return "Loading..." + std::to_string(static_cast<int>(percent)) + "%";
}

void GameStateLoadingUGUI::ShowLoading() {
    TAMBLE_PATCH(void, "Tamble.GameStateLoadingUGUI.ShowLoading", this);
    // The backdrop covers every switch, room to room too: the next room is built behind it, and a
    // room half unloaded and half loaded is not something to show.
    if (img) img->gameObject()->SetActive(true);
    // Over every window already shown: the HUD stays up from one room to the next.
    transform()->SetAsLastSibling();
    SetProgress(0.f);
    Show();
}

void GameStateLoadingUGUI::SetProgress(float fraction) {
    TAMBLE_PATCH(void, "Tamble.GameStateLoadingUGUI.SetProgress", this, fraction);
    if (text) text->SetText(ProgressText(fraction));
}

void GameStateLoadingUGUI::SetBundlePro(float fraction, bool unloading) {
    TAMBLE_PATCH(void, "Tamble.GameStateLoadingUGUI.SetBundlePro", this, fraction, unloading);
    SetProgress(unloading ? pro_a * fraction : pro_a + pro_b * fraction);
}

void GameStateLoadingUGUI::SetResPro(float fraction, bool second) {
    TAMBLE_PATCH(void, "Tamble.GameStateLoadingUGUI.SetResPro", this, fraction, second);
    SetProgress(second ? pro_a + pro_b + pro_c + pro_d * fraction : pro_a + pro_b + pro_c * fraction);
}

void GameStateLoadingUGUI::OnLoadEnd(IGameState*) {
    TAMBLE_PATCH(void, "Tamble.GameStateLoadingUGUI.OnLoadEnd", this);
    SetProgress(1.f);
}

}  // namespace Tamble
