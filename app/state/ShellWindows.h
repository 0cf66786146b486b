#pragma once

#include <functional>
#include <string>

#include "framework/core/InterfaceSlot.h"

namespace Tamble {

// The windows of the first scene that the shell (the boot, the state switch, the states and the
// service manager) shows and hides. They live in ui/, above the shell.
class IShellWindows {
public:
    virtual ~IShellWindows() = default;
    virtual void SetCameraFilterVisible(bool visible) = 0;
    virtual void HideAllWindows() = 0;
    virtual void ShowStartWindow() = 0;
    // Adds a screen fade to the main camera when it has none, sets black and fades to clear.
    virtual void FadeInMainCamera(float seconds) = 0;
    // The boot's version-file dialog; both of its buttons run `quit`.
    virtual void ShowBootError(const std::string& message, std::function<void()> quit) = 0;
    virtual void RefreshUpdatePro(float fraction) = 0;
    virtual void RefreshInitPro(float fraction) = 0;
    virtual void HideUpdateWindow() = 0;
    // The busy mask over an ad request.
    virtual void ShowBusyMask(bool show) = 0;
    // A screen recording's preview wait ended: the recording indicator and the pause window's record
    // button show the new state.
    virtual void RefreshRecordButtons() = 0;
};

// Without windows: nothing is shown, and the boot dialog's quit never runs (nobody could press it).
class NullShellWindows : public IShellWindows {
public:
    void SetCameraFilterVisible(bool visible) override;
    void HideAllWindows() override;
    void ShowStartWindow() override;
    void FadeInMainCamera(float seconds) override;
    void ShowBootError(const std::string& message, std::function<void()> quit) override;
    void RefreshUpdatePro(float fraction) override;
    void RefreshInitPro(float fraction) override;
    void HideUpdateWindow() override;
    void ShowBusyMask(bool show) override;
    void RefreshRecordButtons() override;
};

using ShellWindows = framework::InterfaceSlot<IShellWindows, NullShellWindows>;

}  // namespace Tamble
