#pragma once

// Moved to app/AchievementData.h; this name stays for code written against it.
#include "app/AchievementData.h"
