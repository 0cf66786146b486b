#pragma once

// Moved to framework/gameplay/random/BreakableRandom.h; this name stays for code written against it.
#include "framework/gameplay/random/BreakableRandom.h"
