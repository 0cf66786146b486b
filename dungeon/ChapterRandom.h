#pragma once

// Moved to framework/gameplay/random/ChapterRandom.h; this name stays for code written against it.
#include "framework/gameplay/random/ChapterRandom.h"
