// The game in a window up to its title, then one rewarded video of the local stand-in: writes a
// screenshot while the panel counts down and exits 0 only when the panel closed and paid the reward.
// Usage: ad_panel_shot --data-dir DIR --shot FILE
#include <cstdio>
#include <string>

#include "app/services/AdStandInPanel.h"
#include "app/services/SDKMgr.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Window.h"
#include "tests/support/GameBoot.h"

int main(int argc, char** argv) {
    std::string dataDir, shot;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--data-dir") dataDir = argv[i + 1];
        if (key == "--shot") shot = argv[i + 1];
    }
    if (dataDir.empty() || shot.empty()) {
        std::fprintf(stderr, "usage: %s --data-dir DIR --shot FILE\n", argv[0]);
        return 2;
    }
    engine::EngineOptions o;
    o.headless = false;
    o.dataDir = dataDir;
    o.packageDir = std::string(TAMBLE_BINARY_DIR) + "/package";
    auto& eng = engine::Engine::Instance();
    engine::InstallWindow();
    if (!gameboot::Boot(o)) return 1;
    gameboot::RunUntil(gameboot::AtTitle, 400);
    for (int i = 0; i < 40; ++i) eng.RunFrame();  // the fade-in
    int paid = 0, failed = 0;
    Tamble::SDKMgr::Instance()->AD_ShowAd(
        Tamble::SDKMgr::ADSceneType::AdGetGold, [&paid] { ++paid; }, [&failed] { ++failed; },
        [&failed] { ++failed; });
    for (int i = 0; i < 40; ++i) eng.RunFrame();  // a second into the countdown
    const bool open = engine::GameObject::Find(Tamble::AdStandInPanel::kObjectName) != nullptr;
    const bool written = engine::RenderSystem::Instance().SaveScreenshot(shot);
    std::printf("panel %s, screenshot %s, paid before the end %d\n", open ? "open" : "missing",
                written ? "written" : "failed", paid);
    const bool unpaidWhileOpen = paid == 0;
    for (int i = 0; i < 200 && paid + failed == 0; ++i) eng.RunFrame();
    const bool closed = engine::GameObject::Find(Tamble::AdStandInPanel::kObjectName) == nullptr;
    std::printf("answers: paid %d, failed %d, panel %s\n", paid, failed, closed ? "closed" : "still open");
    eng.Shutdown();
    engine::Log::Shutdown();
    return open && written && unpaidWhileOpen && closed && paid == 1 && failed == 0 ? 0 : 1;
}
