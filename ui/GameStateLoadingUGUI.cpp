#include "ui/GameStateLoadingUGUI.h"

#include "engine/core/ComponentRegistry.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(GameStateLoadingUGUI);

void GameStateLoadingUGUI::Awake() {
    SingleWindow<GameStateLoadingUGUI>::Awake();
    if (!text) text = FindChildComponent<engine::Text>(gameObject(), "Text");
    if (!img) img = FindChildComponent<engine::Image>(gameObject(), "Backdrop");
    LoadingScreen() = this;
}

void GameStateLoadingUGUI::Start() {
    // Subscribed once, when the screen starts.
    GameStateManager::Instance()->onLoadEnd.Add(this, "OnLoadEnd", [this](IGameState* s) { OnLoadEnd(s); });
}

void GameStateLoadingUGUI::OnDestroy() {
    if (LoadingScreen() == this) LoadingScreen() = nullptr;
}

std::string GameStateLoadingUGUI::ProgressText(float fraction) {
    const float percent = fraction * 100.f;  // single precision, as shown
    return "Loading..." + std::to_string(static_cast<int>(percent)) + "%";
}

void GameStateLoadingUGUI::ShowLoading() {
    GameStateManager* mgr = GameStateManager::Instance();
    auto isDungeon = [](IGameState* s) { return s && s->StateClassName() == "Tamble::DungeonState"; };
    // Room to room keeps the room visible behind the progress text.
    const bool roomToRoom = isDungeon(mgr->NextState()) && isDungeon(mgr->CurState());
    if (img) img->gameObject()->SetActive(!roomToRoom);
    SetProgress(0.f);
    Show();
}

void GameStateLoadingUGUI::SetProgress(float fraction) {
    if (text) text->SetText(ProgressText(fraction));
}

void GameStateLoadingUGUI::SetBundlePro(float fraction, bool unloading) {
    SetProgress(unloading ? pro_a * fraction : pro_a + pro_b * fraction);
}

void GameStateLoadingUGUI::SetResPro(float fraction, bool second) {
    SetProgress(second ? pro_a + pro_b + pro_c + pro_d * fraction : pro_a + pro_b + pro_c * fraction);
}

void GameStateLoadingUGUI::OnLoadEnd(IGameState*) {
    SetProgress(1.f);
}

}  // namespace Tamble
