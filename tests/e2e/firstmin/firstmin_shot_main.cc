// The game in a window: a new player's first room, where the HUD teaches the weapon skill with a
// bubble; then the room paused; then the weapon skill cooling down after U. Writes FILE (the room),
// FILE with "-paused" and with "-cooldown" before its extension, and prints the screen rectangles of
// the bubble, the weapon skill button, the empty trinket slot and the pause panel, one
// "name x0 y0 x1 y1" line each.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/input/Input.h"
#include "tests/e2e/ShotRunner.h"
#include "ui/Pause.h"
#include "ui/SingleWindow.h"
#include "ui/hud/DungeonControlPanelUGUI.h"
#include "ui/hud/UIGuider.h"

using namespace Tamble;

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    auto& eng = engine::Engine::Instance();
    if (!shotrun::BootToTitle() || !shotrun::StartFirstRun()) return 1;
    shotrun::Frames(60);  // the fade-in, the HUD's first refreshes
    UIGuider* guide = UIGuider::Instance();
    engine::GameObject* bubble = nullptr;
    for (const auto& live : guide ? guide->m_LiveGuiders : std::vector<UIGuider::LiveGuiderState>{})
        if (live.id == Table::GUIDER_ID_WEAPON_ACTIVE_SKILL && live.go) bubble = live.go.get();
    if (!bubble) return 1;
    const engine::Ref<engine::GameObject> kept(bubble);
    shotrun::PrintRect("bubble", FindChildDeep(bubble, "Image"));
    shotrun::PrintRect("button",
                       FindChildDeep(DungeonControlPanelUGUI::Instance()->gameObject(), "WeaponSkillBtn"));
    shotrun::PrintRect("trinket",
                       FindChildDeep(DungeonControlPanelUGUI::Instance()->gameObject(), "Trinket"));
    if (!shotrun::Shoot(r.shot)) return 1;
    auto named = [&r](const char* suffix) {
        std::string file = r.shot;
        file.insert(file.rfind('.'), suffix);
        return file;
    };
    DungeonControlPanelUGUI::Instance()->OnPauseClick();
    shotrun::Frames(20);  // its opening animation
    Pause* pause = Pause::Instance();
    if (!pause || !pause->IsVisible()) return 1;
    shotrun::PrintRect("panel", FindChildDeep(pause->gameObject(), "Panel"));
    if (!kept || !kept->activeInHierarchy()) return 1;  // the bubble is still there, under the window
    if (!shotrun::Shoot(named("-paused"))) return 1;
    pause->OnContinueClick();
    shotrun::Frames(10);
    engine::ScriptedInput::PressKey(engine::KeyCode::U);
    shotrun::Frames(2);
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::U);
    shotrun::Frames(4);
    if (!DungeonControlPanelUGUI::Instance()->weaponSkillButton->CoolingDown()) return 1;
    const bool ok = shotrun::Shoot(named("-cooldown"));
    eng.Shutdown();
    return ok ? 0 : 1;
}
