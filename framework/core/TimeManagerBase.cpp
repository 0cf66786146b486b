/*
 * Routes reads and writes of the time scale to one installed manager, or straight to the engine
 * when there is none. SetManager fills a single shared record, and the other calls go through
 * Installed, which stops handing out a manager whose scene object is gone.
 */
#include "framework/core/TimeManagerBase.h"

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"

namespace framework {

namespace {
struct Installation {
    ITimeManager* manager = nullptr;
    bool isObject = false;  // then `object` says whether it is still alive
    engine::Ref<engine::Object> object;
};
Installation& Current() {
    static Installation installed;
    return installed;
}
ITimeManager* Installed() {
    const Installation& i = Current();
    // The raw pointer cannot show that its object was destroyed; only the Ref can.
    if (i.isObject && !i.object) return nullptr;
    return i.manager;
}
}  // namespace

TAMBLE_REGISTER_RESET("framework.timeManager", [] { TimeManagerBase::SetManager(nullptr); });

float ITimeManager::TimeScale() const {
    return engine::Time::timeScale();
}

void TimeManagerEditor::SetTimeScale(float scale) {
    engine::Time::SetTimeScale(scale);
    // Scales the fixed step along with time, using the value read back from the engine: 0.5 gives
    // 0.01.
    engine::Time::SetFixedDeltaTime(engine::Time::timeScale() * 0.02f);
}

void TimeManagerBase::SetManager(ITimeManager* manager) {
    Installation& i = Current();
    i.manager = manager;
    auto* object = dynamic_cast<engine::Object*>(manager);
    i.isObject = object != nullptr;
    i.object = object;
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

float TimeManagerBase::TimeScale() {
    const ITimeManager* m = Installed();
    return m ? m->TimeScale() : engine::Time::timeScale();
}

}  // namespace framework
