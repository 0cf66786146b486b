/*
 * Passes the shell's requests on to the windows that carry them out. HideAllWindows goes to the
 * window registry; the other methods look their target up at the moment of the call and do nothing
 * when it is absent. No window pointer is kept here, so a window that comes or goes between calls
 * needs no notice.
 */
#include "ui/ShellUi.h"

#include "app/state/GameStateManager.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "tables/QNLocalize.h"
#include "ui/CameraFade.h"
#include "ui/ClientUtil.h"
#include "ui/ConfirmTip.h"
#include "ui/Pause.h"
#include "ui/StartWindow.h"
#include "ui/UICameraFilter.h"
#include "ui/UIGameUpdate.h"
#include "ui/UIMask.h"
#include "ui/UIReplayCtr.h"
#include "ui/UIStory.h"
#include "ui/UIUtil.h"

namespace Tamble {

void ShellWindowsLink::SetCameraFilterVisible(bool visible) {
    TAMBLE_PATCH(void, "Tamble.ShellWindowsLink.SetCameraFilterVisible", this, visible);
    if (UICameraFilter* f = UICameraFilter::Instance()) visible ? f->Show() : f->Hide();
}

void ShellWindowsLink::HideAllWindows() {
    TAMBLE_PATCH(void, "Tamble.ShellWindowsLink.HideAllWindows", this);
    // Nothing hidden this way is put on the restore list, so a later Restore does not bring it
    // back.
    SingleWindowManager::HideAll();
}

void ShellWindowsLink::ShowStartWindow() {
    TAMBLE_PATCH(void, "Tamble.ShellWindowsLink.ShowStartWindow", this);
    if (StartWindow* w = StartWindow::Instance()) w->Show();
}

void ShellWindowsLink::FadeInMainCamera(float seconds) {
    TAMBLE_PATCH(void, "Tamble.ShellWindowsLink.FadeInMainCamera", this, seconds);
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    CameraFade* fade = cam->gameObject()->GetComponent<CameraFade>();
    // The component is added on the first fade and reused by later ones, so the camera does not
    // collect several.
    if (!fade) fade = cam->gameObject()->AddComponent<CameraFade>();
    // The opaque black must be set before the fade starts, so the picture emerges from black and
    // not from whatever colour an earlier fade left.
    fade->SetScreenOverlayColor({0, 0, 0, 1});
    fade->StartFade({0, 0, 0, 0}, seconds);
}

// quit is passed in both callback positions, so neither answer lets the player carry on after a
// failed boot.
void ShellWindowsLink::ShowBootError(const std::string& message, std::function<void()> quit) {
    TAMBLE_PATCH(void, "Tamble.ShellWindowsLink.ShowBootError", this, message, quit);
    if (ConfirmTip* tip = ConfirmTip::Instance())
        tip->Show(quit, message, false, false, quit, ConfirmTip::kOkKey, ConfirmTip::kCancelKey);
}

void ShellWindowsLink::RefreshUpdatePro(float fraction) {
    TAMBLE_PATCH(void, "Tamble.ShellWindowsLink.RefreshUpdatePro", this, fraction);
    if (UIGameUpdate* w = UIGameUpdate::Instance()) w->RefreshUpdatePro(fraction);
}

// Reports to the same UIGameUpdate window as RefreshUpdatePro. The fraction is passed on
// unchanged, with no clamping here.
void ShellWindowsLink::RefreshInitPro(float fraction) {
    TAMBLE_PATCH(void, "Tamble.ShellWindowsLink.RefreshInitPro", this, fraction);
    if (UIGameUpdate* w = UIGameUpdate::Instance()) w->RefreshInitPro(fraction);
}

void ShellWindowsLink::HideUpdateWindow() {
    TAMBLE_PATCH(void, "Tamble.ShellWindowsLink.HideUpdateWindow", this);
    if (UIGameUpdate* w = UIGameUpdate::Instance()) w->Hide();
}

void ShellWindowsLink::ShowBusyMask(bool show) {
    TAMBLE_PATCH(void, "Tamble.ShellWindowsLink.ShowBusyMask", this, show);
    UIMask* mask = UIMask::Instance();
    if (!mask) return;
    // At most 3 s; the tap text is localised here.
    if (show)
        mask->ShowMask(3.f, QNLocalizeEx::Localize(std::string("广告加载中...")), 3);
    else
        mask->HideMask();
}

void ShellWindowsLink::RefreshRecordButtons() {
    TAMBLE_PATCH(void, "Tamble.ShellWindowsLink.RefreshRecordButtons", this);
    // The two windows are independent: each is refreshed only if Existing finds it, and one being
    // absent does not stop the other.
    if (UIReplayCtr* indicator = UIReplayCtr::Existing()) indicator->RefreshInfo();
    if (Pause* pause = Pause::Existing()) pause->RefreshRecordBtn();
}

}  // namespace Tamble
