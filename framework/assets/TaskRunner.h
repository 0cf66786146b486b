#pragma once

#include "engine/core/Routine.h"

namespace framework {

// Runs a routine that belongs to no scene object, so it outlives whoever started it.
void RunTask(engine::Routine routine);

}  // namespace framework
