#pragma once

#include <cstdint>
#include <memory>

#include "dungeon/Room.h"
#include "framework/geometry/Array2D.h"

namespace Tamble {

// One floor of a run: 8 by 6 room cells. Building the grid comes with the
// chapter generation.
class Chapter {
public:
    static constexpr int32_t ROOM_COLUMN_COUNT = 8;
    static constexpr int32_t ROOM_ROW_COUNT = 6;
    using RoomGrid = framework::Array2D<std::shared_ptr<Room>>;

    Chapter() = default;  // for loading; roomCount stays 1
    Chapter(int32_t roomCount, int32_t chapterID, int32_t difficulty)
        : roomCount(roomCount), _chapterID(chapterID), _difficulty(difficulty) {}

    int32_t chapterID() const { return _chapterID; }
    void set_chapterID(int32_t v) { _chapterID = v; }
    int32_t difficulty() const { return _difficulty; }
    void set_difficulty(int32_t v) { _difficulty = v; }
    const std::shared_ptr<Room>& startRoom() const { return _startRoom; }
    void set_startRoom(std::shared_ptr<Room> r) { _startRoom = std::move(r); }

    // Shared: the grid is one object however many chapter records refer to it.
    std::shared_ptr<RoomGrid> roomArray;
    int32_t roomCount = 1;

    int32_t _chapterID = 0;
    std::shared_ptr<Room> _startRoom;
    int32_t _difficulty = 0;
};

}  // namespace Tamble
