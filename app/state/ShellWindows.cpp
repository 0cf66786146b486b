/*
 * Implements the shell's windows for a program without a user interface. Each method reports its
 * interface name through framework::NullCalled and does nothing more, keeping no state between
 * calls. The states can therefore show and hide windows through the slot without asking whether
 * any exist.
 */
#include "app/state/ShellWindows.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

void NullShellWindows::SetCameraFilterVisible(bool visible) {
    TAMBLE_PATCH(void, "Tamble.NullShellWindows.SetCameraFilterVisible", this, visible);
    framework::NullCalled("IShellWindows::SetCameraFilterVisible");
}

// Both HomeState::OnExit and StartState::OnExit come through here when no windows are installed,
// so it has to return normally for a state to be left.
void NullShellWindows::HideAllWindows() {
    TAMBLE_PATCH(void, "Tamble.NullShellWindows.HideAllWindows", this);
    framework::NullCalled("IShellWindows::HideAllWindows");
}

void NullShellWindows::ShowStartWindow() {
    TAMBLE_PATCH(void, "Tamble.NullShellWindows.ShowStartWindow", this);
    framework::NullCalled("IShellWindows::ShowStartWindow");
}

void NullShellWindows::FadeInMainCamera(float seconds) {
    TAMBLE_PATCH(void, "Tamble.NullShellWindows.FadeInMainCamera", this, seconds);
    framework::NullCalled("IShellWindows::FadeInMainCamera");
}

// The body neither calls nor stores quit, so code that must end the boot cannot wait for it.
void NullShellWindows::ShowBootError(const std::string& message, std::function<void()> quit) {
    TAMBLE_PATCH(void, "Tamble.NullShellWindows.ShowBootError", this, message, quit);
    framework::NullCalled("IShellWindows::ShowBootError");
}

// The fraction is not remembered, so a window installed later learns the progress only from the
// next call.
void NullShellWindows::RefreshUpdatePro(float fraction) {
    TAMBLE_PATCH(void, "Tamble.NullShellWindows.RefreshUpdatePro", this, fraction);
    framework::NullCalled("IShellWindows::RefreshUpdatePro");
}

void NullShellWindows::RefreshInitPro(float fraction) {
    TAMBLE_PATCH(void, "Tamble.NullShellWindows.RefreshInitPro", this, fraction);
    framework::NullCalled("IShellWindows::RefreshInitPro");
}

void NullShellWindows::HideUpdateWindow() {
    TAMBLE_PATCH(void, "Tamble.NullShellWindows.HideUpdateWindow", this);
    framework::NullCalled("IShellWindows::HideUpdateWindow");
}

void NullShellWindows::ShowBusyMask(bool show) {
    TAMBLE_PATCH(void, "Tamble.NullShellWindows.ShowBusyMask", this, show);
    framework::NullCalled("IShellWindows::ShowBusyMask");
}

void NullShellWindows::RefreshRecordButtons() {
    TAMBLE_PATCH(void, "Tamble.NullShellWindows.RefreshRecordButtons", this);
    framework::NullCalled("IShellWindows::RefreshRecordButtons");
}

}  // namespace Tamble
