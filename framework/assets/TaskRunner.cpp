/*
 * Hands the routine to the engine's scheduler with a null owner.
 */
#include "framework/assets/TaskRunner.h"

namespace framework {

void RunTask(engine::Routine routine) {
    engine::Routines::Start(std::move(routine), nullptr);
}

}  // namespace framework
