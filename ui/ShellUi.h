#pragma once

#include "app/state/ShellWindows.h"

namespace Tamble {

// The shell's windows as the first scene holds them: the camera filter, the title, the boot dialog,
// the update text, the camera fade, the busy mask and the record buttons.
class ShellWindowsLink : public IShellWindows {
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

}  // namespace Tamble
