/*
 * Forwards pause and resume to the time manager; with no instance both calls do nothing, and the
 * request is not kept for later.
 */
#include "ui/TimeControl.h"

#include "engine/script/PatchSlot.h"
#include "monsters/TimeManager.h"

namespace Tamble {

void TimeControl::Pause() {
    TAMBLE_PATCH(void, "Tamble.TimeControl.Pause");
    if (TimeManager* tm = TimeManager::Instance()) tm->Pause();
}

void TimeControl::Resume() {
    TAMBLE_PATCH(void, "Tamble.TimeControl.Resume");
    if (TimeManager* tm = TimeManager::Instance()) tm->Resume();
}

}  // namespace Tamble
