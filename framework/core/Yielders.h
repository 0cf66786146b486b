#pragma once

#include "engine/core/Routine.h"

namespace framework {

// Shared wait objects.
class Yielders {
public:
    static inline const engine::EndOfFrame EndOfFrame{};
    static inline const engine::NextFixedStep FixedUpdate{};
    // The one cached wait for exactly this many seconds of game time (keys compared with ==).
    static const engine::WaitForSeconds& GetWaitForSeconds(float seconds);
    static void ClearWaitForSeconds();
};

}  // namespace framework
