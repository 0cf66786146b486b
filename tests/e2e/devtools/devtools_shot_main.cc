// The settings window and the developer panel in a window of a --dev run: writes --screenshot FILE (the
// settings window over the title, with a save file and the day's counts) and FILE with "_panel" before
// ".png" (the panel's first page), and prints the screen rectangles to check, one "name x0 y0 x1 y1"
// line each (origin bottom left).
#include <cstdio>
#include <memory>
#include <string>

#include "app/Game.h"
#include "engine/core/GameObject.h"
#include "menus/UIGM.h"
#include "menus/UISetting.h"
#include "tests/e2e/ShotRunner.h"
#include "ui/TabMgr.h"

using namespace Tamble;

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r, "--dev --data-dir DIR --screenshot FILE.png")) return rc;
    auto& eng = engine::Engine::Instance();
    if (!r.cl.options.dev) {
        std::fprintf(stderr, "the developer tools open only with --dev\n");
        return 2;
    }
    if (!shotrun::BootToTitle()) return 1;
    shotrun::Frames(50);  // the fade-in
    StartWindow::Instance()->OnClickSetting();
    UISetting* setting = UISetting::Instance();
    shotrun::Frames(20);  // the opening animation
    if (!setting->IsVisible() || !shotrun::Shoot(r.shot)) return 1;
    shotrun::PrintRect("settingPanel", FindChildDeep(setting->gameObject(), "Panel"));
    shotrun::PrintRect("contact", FindChildDeep(setting->gameObject(), "Desc"));
    shotrun::PrintRect("saveNode", FindChildDeep(setting->gameObject(), "SaveNode"));
    setting->Hide();
    StartWindow::onOpenDeveloperPanel.Invoke();
    engine::GameObject* panelGo = engine::GameObject::Find("UIGM");
    UIGM* panel = panelGo ? panelGo->GetComponent<UIGM>() : nullptr;
    if (!panel || !panel->IsVisible()) return 1;
    shotrun::RunUntil([panel] { return panel->m_TabMgr && !panel->m_TabMgr->m_Datas.empty(); }, 100);
    shotrun::Frames(20);
    if (!shotrun::Shoot(r.Named("_panel"))) return 1;
    shotrun::PrintRect("frame", FindChildDeep(panel->gameObject(), "Frame"));
    shotrun::PrintRect("page0", panel->m_Pages[0].get());
    shotrun::PrintRect("tabs", FindChildDeep(panel->gameObject(), "Tabs"));
    eng.Shutdown();
    return 0;
}
