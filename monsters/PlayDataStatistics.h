#pragma once

#include <cstdint>

namespace Tamble {

// What happened in the current run; started afresh with every run.
class PlayDataStatistics {
public:
    int64_t gameTime = 0;  // seconds spent in rooms
    int64_t killEnemyCnt = 0;
    int32_t openChestCnt = 0;
    int32_t cleanRoomCnt = 0;
    int32_t cleanSpecialRoomCnt = 0;
};

}  // namespace Tamble
