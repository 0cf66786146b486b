#pragma once

// Moved to app/CharLevelData.h; this name stays for code written against it.
#include "app/CharLevelData.h"
