/*
 * Forwards camera and scene light requests to the callbacks of one shared instance; the checks
 * matter because calling an empty std::function throws.
 */
#include "framework/avatar/CombatHooks.h"

namespace framework {

CombatHooks& CombatHooks::Installed() {
    static CombatHooks hooks;
    return hooks;
}

void CombatHooks::Shake(int number) {
    if (auto& f = Installed().cameraShake) f(number);
}
void CombatHooks::SlowMotion(float duration) {
    if (auto& f = Installed().hitSlowMotion) f(duration);
}
void CombatHooks::Dark() {
    if (auto& f = Installed().darkScene) f();
}
void CombatHooks::Restore() {
    if (auto& f = Installed().restoreScene) f();
}

}  // namespace framework
