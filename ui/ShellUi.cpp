#include "ui/ShellUi.h"

#include "app/GameApp.h"
#include "app/state/GameStateManager.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "ui/CameraFade.h"
#include "ui/ClientUtil.h"
#include "ui/ConfirmTip.h"
#include "ui/StartWindow.h"
#include "ui/UICameraFilter.h"
#include "ui/UIGameUpdate.h"
#include "ui/UIStory.h"
#include "ui/UIUtil.h"

namespace Tamble {

void InstallShellUiHooks() {
    // The screen size the boot object recorded when the first scene was made; never creates one.
    UIUtil::startupScreenSize = [] {
        engine::GameObject* go = engine::GameObject::Find("GameApp");
        GameApp* app = go ? go->GetComponent<GameApp>() : nullptr;
        if (!app) return engine::RenderSystem::Instance().screenSize();
        return glm::ivec2(app->GameScreenWidth(), app->GameScreenHeight());
    };
    // UI clicks go through the creatures' one-shot player, so the sound switches apply to them too.
    UIUtil::soundPlayer = [](const std::string& name) {
        framework::AvatarResourceBase::SoundEffectBegin(name);
    };
    ShellUiHooks& h = ShellUi();
    h.setCameraFilterVisible = [](bool visible) {
        if (UICameraFilter* f = UICameraFilter::Instance()) visible ? f->Show() : f->Hide();
    };
    h.hideAllWindows = [] { SingleWindowManager::HideAll(); };
    h.showStartWindow = [] {
        if (StartWindow* w = StartWindow::Instance()) w->Show();
    };
    h.fadeInMainCamera = [](float seconds) {
        engine::Camera* cam = engine::Camera::main();
        if (!cam) return;
        CameraFade* fade = cam->gameObject()->GetComponent<CameraFade>();
        if (!fade) fade = cam->gameObject()->AddComponent<CameraFade>();
        fade->SetScreenOverlayColor({0, 0, 0, 1});
        fade->StartFade({0, 0, 0, 0}, seconds);
    };
    h.showBootError = [](const std::string& message, std::function<void()> quit) {
        if (ConfirmTip* tip = ConfirmTip::Instance())
            tip->Show(quit, message, false, false, quit, ConfirmTip::kOkKey, ConfirmTip::kCancelKey);
    };
    h.refreshUpdatePro = [](float f) {
        if (UIGameUpdate* w = UIGameUpdate::Instance()) w->RefreshUpdatePro(f);
    };
    h.refreshInitPro = [](float f) {
        if (UIGameUpdate* w = UIGameUpdate::Instance()) w->RefreshInitPro(f);
    };
    h.hideUpdateWindow = [] {
        if (UIGameUpdate* w = UIGameUpdate::Instance()) w->Hide();
    };
}

}  // namespace Tamble
