/*
 * Implements the home windows for a program that has none: each method passes its interface name
 * to framework::NullCalled and returns, so callers can use the slot without testing for a window.
 */
#include "app/state/HomeWindows.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

void NullHomeWindows::ShowHome() {
    TAMBLE_PATCH(void, "Tamble.NullHomeWindows.ShowHome", this);
    framework::NullCalled("IHomeWindows::ShowHome");
}

void NullHomeWindows::ShowUnlockInformation() {
    TAMBLE_PATCH(void, "Tamble.NullHomeWindows.ShowUnlockInformation", this);
    framework::NullCalled("IHomeWindows::ShowUnlockInformation");
}

void NullHomeWindows::LeaveCodex() {
    TAMBLE_PATCH(void, "Tamble.NullHomeWindows.LeaveCodex", this);
    framework::NullCalled("IHomeWindows::LeaveCodex");
}

// The false result carries meaning for the caller, so it must not become true here; stats is not
// kept.
bool NullHomeWindows::ShowPlayData(const std::shared_ptr<PlayDataStatistics>& stats) {
    TAMBLE_PATCH(bool, "Tamble.NullHomeWindows.ShowPlayData", this, stats);
    framework::NullCalled("IHomeWindows::ShowPlayData");
    return false;
}

}  // namespace Tamble
