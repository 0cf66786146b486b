#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"
#include "framework/geometry/Array2D.h"

namespace Tamble {

// One floor of a run: 8 by 6 room cells, built once when the run enters it, either by a seeded
// random walk or from a fixed layout of the run's seed row.
class Chapter : public std::enable_shared_from_this<Chapter> {
public:
    static constexpr int32_t ROOM_COLUMN_COUNT = 8;
    static constexpr int32_t ROOM_ROW_COUNT = 6;
    // Most rooms a random walk places.
    static constexpr int32_t kMaxRoomCount = 30;
    using RoomGrid = framework::Array2D<std::shared_ptr<Room>>;

    Chapter() = default;  // for loading; roomCount stays 1
    Chapter(int32_t roomCount, int32_t chapterID, int32_t difficulty)
        : roomCount(roomCount), _chapterID(chapterID), _difficulty(difficulty) {
        TAMBLE_PATCH_CTOR("Tamble.Chapter.Chapter", this, roomCount, chapterID, difficulty);
    }

    int32_t chapterID() const {
        TAMBLE_PATCH(int32_t, "Tamble.Chapter.chapterID", this);
        return _chapterID;
    }
    void set_chapterID(int32_t v) {
        TAMBLE_PATCH(void, "Tamble.Chapter.set_chapterID", this, v);
        _chapterID = v;
    }
    int32_t difficulty() const {
        TAMBLE_PATCH(int32_t, "Tamble.Chapter.difficulty", this);
        return _difficulty;
    }
    void set_difficulty(int32_t v) {
        TAMBLE_PATCH(void, "Tamble.Chapter.set_difficulty", this, v);
        _difficulty = v;
    }
    const std::shared_ptr<Room>& startRoom() const {
        TAMBLE_PATCH(const std::shared_ptr<Room>&, "Tamble.Chapter.startRoom", this);
        return _startRoom;
    }
    void set_startRoom(std::shared_ptr<Room> r) {
        TAMBLE_PATCH(void, "Tamble.Chapter.set_startRoom", this, r);
        _startRoom = std::move(r);
    }

    // The random walk. Needs ChapterRandom::current set to this chapter's stream.
    void ResetRooms();
    // The fixed layout of ChapterRandom::current's map row; without the row, the random walk.
    void ResetTutorialMap();

    // Cells next to pos where the walk may place a room (N, E, S, W).
    std::vector<Vec> GetPropNeighborRoomPosList(Vec pos) const;
    // Orthogonal neighbours with a scene row (N, E, S, W).
    std::vector<std::shared_ptr<Room>> GetNeighborRoom(Vec pos) const;
    // Orthogonal neighbours of that kind, with or without a scene row (N, E, S, W).
    std::vector<std::shared_ptr<Room>> GetNeighborRoom(Vec pos, Room::SceneType sceneType) const;
    // How many of the four orthogonal neighbours lie outside the grid.
    int32_t GetNeighborWallCount(Vec pos) const;
    // Special room kind `index` at the dead end `room`, or a refusal (false).
    bool TryAddSpecialRoom(const std::shared_ptr<Room>& room, int32_t index);

    // Shared: the grid is one object however many chapter records refer to it.
    std::shared_ptr<RoomGrid> roomArray;
    int32_t roomCount = 1;

    int32_t _chapterID = 0;
    std::shared_ptr<Room> _startRoom;
    int32_t _difficulty = 0;

private:
    template <class K>
    std::shared_ptr<K> Place(Vec pos, int32_t id);
    bool Holds(Vec pos) const {
        TAMBLE_PATCH(bool, "Tamble.Chapter.Holds", this, pos);
        return roomArray->CheckBounds(pos) && (*roomArray)[pos] != nullptr;
    }
};

}  // namespace Tamble
