#include "ui/TimeControl.h"

#include "engine/script/PatchSlot.h"
#include "monsters/TimeManager.h"

namespace Tamble {

void TimeControl::Pause() {
    TAMBLE_PATCH(void, "Tamble.TimeControl.Pause");
    TimeManager* tm = TimeManager::Instance();
    if (!tm || tm->timeScale == 0.f) return;
    tm->SetTimeScale(0.f);  // the manager pushes it into the engine after this frame's updates
}

void TimeControl::Resume() {
    TAMBLE_PATCH(void, "Tamble.TimeControl.Resume");
    TimeManager* tm = TimeManager::Instance();
    if (!tm || tm->timeScale == 1.f) return;
    tm->SetTimeScale(1.f);
}

}  // namespace Tamble
