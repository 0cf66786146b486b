#include "ui/TimeControl.h"

#include "monsters/TimeManager.h"

namespace Tamble {

void TimeControl::Pause() {
    TimeManager* tm = TimeManager::Instance();
    if (!tm || tm->timeScale == 0.f) return;
    tm->SetTimeScale(0.f);  // the manager pushes it into the engine after this frame's updates
}

void TimeControl::Resume() {
    TimeManager* tm = TimeManager::Instance();
    if (!tm || tm->timeScale == 1.f) return;
    tm->SetTimeScale(1.f);
}

}  // namespace Tamble
