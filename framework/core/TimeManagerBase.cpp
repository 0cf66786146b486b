#include "framework/core/TimeManagerBase.h"

#include "engine/core/Time.h"

namespace framework {

namespace {
ITimeManager*& Installed() {
    static ITimeManager* m = nullptr;
    return m;
}
}  // namespace

void TimeManagerEditor::SetTimeScale(float scale) {
    engine::Time::SetTimeScale(scale);
    engine::Time::SetFixedDeltaTime(engine::Time::timeScale() * 0.02f);
}

void TimeManagerBase::SetManager(ITimeManager* manager) {
    Installed() = manager;
}
ITimeManager* TimeManagerBase::manager() {
    return Installed();
}

void TimeManagerBase::SetTimeScale(float scale) {
    if (ITimeManager* m = Installed()) {
        m->SetTimeScale(scale);
        return;
    }
    TimeManagerEditor fallback;
    fallback.SetTimeScale(scale);
}

}  // namespace framework
