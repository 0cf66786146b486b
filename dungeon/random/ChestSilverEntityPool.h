#pragma once

// Moved to framework/gameplay/random/ChestSilverEntityPool.h; this name stays for code written against it.
#include "framework/gameplay/random/ChestSilverEntityPool.h"
