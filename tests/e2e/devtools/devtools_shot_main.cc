// The settings window and the developer panel in a window of a --dev run: writes --screenshot FILE (the
// settings window over the title, with a save file and the day's counts) and FILE with "_panel" before
// ".png" (the panel's first page), and prints the screen rectangles to check, one "name x0 y0 x1 y1"
// line each (origin bottom left).
#include <cstdio>
#include <memory>
#include <string>

#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "menus/UIGM.h"
#include "menus/UISetting.h"
#include "ui/StartWindow.h"
#include "ui/TabMgr.h"

namespace {

using namespace Tamble;

template <class F>
bool RunUntil(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
        engine::Engine::Instance().RunFrame();
        if (done()) return true;
    }
    return false;
}

void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
}

void PrintRect(const char* name, engine::GameObject* go) {
    if (!go) return;
    glm::vec2 c[4];
    engine::RectTransform::Of(go)->GetScreenCorners(c);
    std::printf("%s %.0f %.0f %.0f %.0f\n", name, c[0].x, c[0].y, c[2].x, c[2].y);
}

bool Shoot(const std::string& path) {
    auto& render = engine::RenderSystem::Instance();
    render.RequestScreenshot(path, render.framesRendered() + 1);
    for (int i = 0; i < 4 && render.screenshotState() != engine::RenderSystem::ScreenshotState::Written; ++i)
        Frames(1);
    return render.screenshotState() == engine::RenderSystem::ScreenshotState::Written;
}

}  // namespace

int main(int argc, char** argv) {
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok || cl.options.screenshot.empty() || !cl.options.dev) {
        std::fprintf(stderr, "usage: %s --dev --data-dir DIR --screenshot FILE.png\n", argv[0]);
        return 2;
    }
    const std::string settingShot = cl.options.screenshot;
    std::string panelShot = settingShot;
    panelShot.insert(panelShot.size() - (panelShot.size() > 4 ? 4 : 0), "_panel");
    cl.options.screenshot.clear();
    cl.options.logToFile = false;
    if (cl.options.packageDir.empty()) cl.options.packageDir = std::string(TAMBLE_BINARY_DIR) + "/package";
    if (!cl.options.dataDir.empty()) engine::Paths::SetPersistentDir(cl.options.dataDir);
    auto& eng = engine::Engine::Instance();
    if (!eng.Init(cl.options)) return 1;
    InstallEngineModules(cl.options);
    auto atTitle = [] {
        GameStateManager* m = GameStateManager::Instance();
        return !m->IsLoading() && m->CurState() == StartState::Instance();
    };
    if (!CreateBootScene() || !RunUntil(atTitle, 600)) {
        std::fprintf(stderr, "the title was not reached\n");
        return 1;
    }
    Frames(50);  // the fade-in
    StartWindow::Instance()->OnClickSetting();
    UISetting* setting = UISetting::Instance();
    Frames(20);  // the opening animation
    if (!setting->IsVisible() || !Shoot(settingShot)) return 1;
    PrintRect("settingPanel", FindChildDeep(setting->gameObject(), "Panel"));
    PrintRect("contact", FindChildDeep(setting->gameObject(), "Desc"));
    PrintRect("saveNode", FindChildDeep(setting->gameObject(), "SaveNode"));
    setting->Hide();
    StartWindow::onOpenDeveloperPanel.Invoke();
    engine::GameObject* panelGo = engine::GameObject::Find("UIGM");
    UIGM* panel = panelGo ? panelGo->GetComponent<UIGM>() : nullptr;
    if (!panel || !panel->IsVisible()) return 1;
    RunUntil([panel] { return panel->m_TabMgr && !panel->m_TabMgr->m_Datas.empty(); }, 100);
    Frames(20);
    if (!Shoot(panelShot)) return 1;
    PrintRect("frame", FindChildDeep(panel->gameObject(), "Frame"));
    PrintRect("page0", panel->m_Pages[0].get());
    PrintRect("tabs", FindChildDeep(panel->gameObject(), "Tabs"));
    eng.Shutdown();
    return 0;
}
