/*
 * Passes the home screen requests of IHomeWindows on to the windows that carry them out, fetching
 * each window at the moment of the call, so this class holds no state of its own.
 */
#include "menus/HomeWindowsLink.h"

#include "engine/script/PatchSlot.h"
#include "menus/Home.h"
#include "menus/UIPlayData.h"
#include "menus/UnlockInformation.h"
#include "ui/ItemCollection.h"

namespace Tamble {

void HomeWindowsLink::ShowHome() {
    TAMBLE_PATCH(void, "Tamble.HomeWindowsLink.ShowHome", this);
    Home::Instance()->Show();
}

void HomeWindowsLink::ShowUnlockInformation() {
    TAMBLE_PATCH(void, "Tamble.HomeWindowsLink.ShowUnlockInformation", this);
    UnlockInformation::Instance()->Show();
}

void HomeWindowsLink::LeaveCodex() {
    TAMBLE_PATCH(void, "Tamble.HomeWindowsLink.LeaveCodex", this);
    ItemCollection::Instance()->LeaveGameStateClean();
}

bool HomeWindowsLink::ShowPlayData(const std::shared_ptr<PlayDataStatistics>& stats) {
    TAMBLE_PATCH(bool, "Tamble.HomeWindowsLink.ShowPlayData", this, stats);
    // Only a result window the scene woke: its close is what leads home.
    UIPlayData* window = UIPlayData::Existing();
    // Existing() may give null, unlike the other calls here that use Instance() unchecked; false
    // tells the caller that the stats were not shown.
    if (!window) return false;
    window->Show(stats);
    return true;
}

}  // namespace Tamble
