#include "monsters/TimeManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Time.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(TimeManager);

void TimeManager::LateUpdate() {
    engine::Time::SetTimeScale(timeScale);
    engine::Time::SetFixedDeltaTime(engine::Time::timeScale() * 0.02f);
}

void TimeManager::Visit(engine::FieldVisitor& visitor) {
    visitor.Visit("timeScale", timeScale);
    visitor.Visit("pauseTimeScale", pauseTimeScale);
}

}  // namespace Tamble
