#pragma once

// Moved to framework/gameplay/random/RoomStreams.h; this name stays for code written against it.
#include "framework/gameplay/random/RoomStreams.h"
