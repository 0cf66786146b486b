/*
 * Builds the room grid of one floor, either by a seeded random walk or from a fixed map row. The
 * walk grows normal rooms out from a start room, sorts them by distance, turns dead ends into
 * special rooms, fills the remaining cells with RoomNull, and finally picks a hidden room and
 * decoy walls. Rooms enter the grid through Place, which overwrites the cell, so a later step can
 * replace the room of an earlier one. Random choices draw from ChapterRandom::current, so adding,
 * dropping or reordering a single draw changes the floor that a given seed produces.
 */
#include "dungeon/Chapter.h"

#include <algorithm>
#include <string>

#include "app/Game.h"
#include "dungeon/ChapterRandom.h"
#include "dungeon/RoomBoss.h"
#include "dungeon/RoomBossChallenge.h"
#include "dungeon/RoomChallenge.h"
#include "dungeon/RoomGamble.h"
#include "dungeon/RoomHide.h"
#include "dungeon/RoomHotWax.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomNull.h"
#include "dungeon/RoomShop.h"
#include "dungeon/RoomStart.h"
#include "dungeon/RoomTreasure.h"
#include "engine/core/Log.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

namespace {

using framework::Direction;

// N, E, S, W: the order every neighbour scan of the builder uses.
const Vec kSteps[4] = {Vec(0, -1), Vec(1, 0), Vec(0, 1), Vec(-1, 0)};

// One inclusive draw of the layout stream of the chapter being built.
int32_t R(int32_t a, int32_t b) {
    // Uses the stream without a null check; ResetRooms tests it before its first draw.
    return ChapterRandom::current->GetGenerateRoomRandom(a, b);
}

// A room without a scene row counts as absent in neighbour counts, although its cell is taken.
bool HasRow(const std::shared_ptr<Room>& r) {
    return r && r->sTbl() != nullptr;
}

// Squared, so it stays an exact integer: from start (3, 3) to a room at (5, 2) it is 4 + 1 = 5.
int32_t Dist2(const std::shared_ptr<Room>& r, Vec start) {
    const Vec d = r->pos - start;
    return d.X * d.X + d.Y * d.Y;
}

// Farthest first, by this exact quicksort: equal distances end up where it puts them, and the
// layouts of saved seeds depend on that (a library sort would reorder them).
void FarthestFirst(std::vector<std::shared_ptr<Room>>& L, int32_t lo, int32_t hi, Vec start) {
    if (lo >= hi) return;
    // Negative means a comes first: distances 5 and 2 give 2 - 5 = -3, so the farther room leads.
    const auto compare = [start](const std::shared_ptr<Room>& a, const std::shared_ptr<Room>& b) {
        return Dist2(b, start) - Dist2(a, start);
    };
    // The pivot is the room object, even after swaps move it.
    const std::shared_ptr<Room> pivot = L[static_cast<size_t>(lo + (hi - lo) / 2)];
    int32_t i = lo, j = hi;
    while (true) {
        while (i < hi && compare(L[static_cast<size_t>(i)], pivot) < 0) ++i;
        while (j > lo && compare(pivot, L[static_cast<size_t>(j)]) < 0) --j;
        // When i equals j the room is swapped with itself and both indices move on, which ends the
        // loop on the next check.
        if (i > j) break;
        std::swap(L[static_cast<size_t>(i)], L[static_cast<size_t>(j)]);
        ++i;
        --j;
    }
    if (lo < j) FarthestFirst(L, lo, j, start);
    if (i < hi) FarthestFirst(L, i, hi, start);
}

}  // namespace

// Whatever stood in the cell is replaced, but other holders of the old room, such as the walk's
// list, keep it. The chapter itself must be owned by a shared_ptr, or shared_from_this fails.
template <class K>
std::shared_ptr<K> Chapter::Place(Vec pos, int32_t id) {
    TAMBLE_PATCH(std::shared_ptr<K>, "Tamble.Chapter.Place", this, pos, id);
    auto room = Room::Create<K>(pos, id, shared_from_this());
    (*roomArray)[pos] = room;
    return room;
}

std::vector<std::shared_ptr<Room>> Chapter::GetNeighborRoom(Vec pos) const {
    TAMBLE_PATCH(std::vector<std::shared_ptr<Room>>, "Tamble.Chapter.GetNeighborRoom", this, pos);
    std::vector<std::shared_ptr<Room>> out;
    for (const Vec& step : kSteps) {
        const Vec q = pos + step;
        if (roomArray->CheckBounds(q) && HasRow((*roomArray)[q])) out.push_back((*roomArray)[q]);
    }
    return out;
}

std::vector<std::shared_ptr<Room>> Chapter::GetNeighborRoom(Vec pos, Room::SceneType sceneType) const {
    TAMBLE_PATCH(std::vector<std::shared_ptr<Room>>, "Tamble.Chapter.GetNeighborRoom", this, pos, sceneType);
    std::vector<std::shared_ptr<Room>> out;
    for (const Vec& step : kSteps) {
        const Vec q = pos + step;
        if (!roomArray->CheckBounds(q)) continue;
        const auto& r = (*roomArray)[q];
        if (r && r->sceneType() == sceneType) out.push_back(r);
    }
    return out;
}

// On the 8 by 6 grid a corner such as (0, 0) gives 2, another border cell 1 and an inner cell 0.
int32_t Chapter::GetNeighborWallCount(Vec pos) const {
    TAMBLE_PATCH(int32_t, "Tamble.Chapter.GetNeighborWallCount", this, pos);
    int32_t walls = 0;
    for (const Vec& step : kSteps) walls += roomArray->CheckBounds(pos + step) ? 0 : 1;
    return walls;
}

std::vector<Vec> Chapter::GetPropNeighborRoomPosList(Vec pos) const {
    TAMBLE_PATCH(std::vector<Vec>, "Tamble.Chapter.GetPropNeighborRoomPosList", this, pos);
    std::vector<Vec> out;
    for (const Vec& step : kSteps) {
        const Vec q = pos + step;
        if (!roomArray->CheckBounds(q) || (*roomArray)[q] != nullptr) continue;
        // When pos holds a room with a scene row, that room is already the one allowed neighbour.
        // A cell touching a second such room is refused, which keeps the walk from closing loops
        // and so preserves dead ends.
        if (GetNeighborRoom(q).size() <= 1) out.push_back(q);
    }
    return out;
}

// The result tells the caller whether to move on to the next dead end; after false, the same dead
// end is offered to the next kind. A placed room takes over the position and id of the room it
// replaces.
bool Chapter::TryAddSpecialRoom(const std::shared_ptr<Room>& room, int32_t index) {
    TAMBLE_PATCH(bool, "Tamble.Chapter.TryAddSpecialRoom", this, room, index);
    const Vec p = room->pos;
    const int32_t id = room->roomID;
    switch (index) {
        case 0:
            Place<RoomBoss>(p, id);
            return true;
        case 1:
            Place<RoomTreasure>(p, id);
            return true;
        case 2:
            Place<RoomShop>(p, id);
            return true;
        case 3:
            // 0..100 inclusive: 40 outcomes of 101 place it.
            if (R(0, 100) > 39) return false;
            Place<RoomHotWax>(p, id);
            return true;
        case 4:
            if (_chapterID == 1) return false;
            Place<RoomChallenge>(p, id);
            return true;
        case 5:
            if (_chapterID == 1 || _chapterID == 2) return false;
            Place<RoomBossChallenge>(p, id);
            return true;
        case 6: {
            // Drawn in every chapter, also where the room is never placed; kept so saved runs replay.
            const int32_t r = R(0, 100);
            // Draws of 0 to 19 place it, 20 outcomes of 101.
            if (r > 19 || _chapterID == 1 || _chapterID == 2) return false;
            Place<RoomGamble>(p, id);
            return true;
        }
        default:
            return true;  // a kind that places nothing still moves on
    }
}

void Chapter::ResetRooms() {
    TAMBLE_PATCH(void, "Tamble.Chapter.ResetRooms", this);
    // Checked before anything is touched, so a grid from an earlier build stays as it was.
    if (ChapterRandom::current == nullptr) {
        engine::Log::Error("Chapter.ResetRooms: chapter " + std::to_string(_chapterID) +
                           " has no random stream; nothing is built");
        return;
    }
    roomArray = std::make_shared<RoomGrid>(ROOM_COLUMN_COUNT, ROOM_ROW_COUNT);
    // Columns 3 to 6 and rows 3 to 4, counted from 0, keep the start away from the border. The
    // separate statements fix that x is drawn before y.
    const int32_t x = R(3, 6);
    const int32_t y = R(3, 4);
    _startRoom = Place<RoomStart>(Vec(x, y), 1);
    std::vector<std::shared_ptr<Room>> L{_startRoom};
    Vec w(x, y);

    const auto& game = Game::current();
    if (_chapterID == 5 && (!game || game->curPetID == 0)) _startRoom->SetTableID(2);

    // Changes the field itself: a request for 40 rooms reads 30 from here on.
    roomCount = std::min(roomCount, kMaxRoomCount);
    int32_t rooms = 1;
    int32_t passes = 0;
    while (rooms < roomCount) {
        const std::vector<Vec> P = GetPropNeighborRoomPosList(w);
        // If nothing fits around w, this pass places no room, but a new w is still chosen below.
        if (!P.empty()) {
            w = P[static_cast<size_t>(R(0, static_cast<int32_t>(P.size()) - 1))];
            rooms += 1;
            L.push_back(Place<RoomNormal>(w, rooms));
        }
        std::vector<std::shared_ptr<Room>> C, Pref;
        for (const auto& r : L) {
            const int32_t n = static_cast<int32_t>(GetNeighborRoom(r->pos).size());
            // Skips rooms with no free side: a corner room with 2 walls and 2 neighbours reaches
            // 4.
            if (n + GetNeighborWallCount(r->pos) > 3) continue;
            C.push_back(r);
            // Rooms with exactly two neighbours and space for another are preferred as the next w,
            // because a third neighbour makes a branch and with it another dead end.
            if (n == 2 && !GetPropNeighborRoomPosList(r->pos).empty()) Pref.push_back(r);
        }
        if (C.empty()) break;
        // Both draws on every pass, the last one too; kept so saved runs replay.
        w = C[static_cast<size_t>(R(0, static_cast<int32_t>(C.size()) - 1))]->pos;
        if (!Pref.empty()) w = Pref[static_cast<size_t>(R(0, static_cast<int32_t>(Pref.size()) - 1))]->pos;
        passes += 1;
        // At most 200 passes, since a pass may place nothing; the floor can then end up with fewer
        // rooms than roomCount.
        if (passes > 199) break;
    }

    // The start room has distance 0 and sinks to the end, while the dead ends gathered next keep
    // the farthest-first order. This is why the boss, as kind 0, gets the farthest dead end.
    if (L.size() >= 2) FarthestFirst(L, 0, static_cast<int32_t>(L.size()) - 1, _startRoom->pos);

    std::vector<std::shared_ptr<Room>> D;
    for (const auto& r : L)
        if (r != _startRoom && GetNeighborRoom(r->pos).size() == 1) D.push_back(r);
    if (D.empty()) {
        // Only when rooms lack scene rows: the tables cannot make a floor with a boss room.
        engine::Log::Error("Chapter.ResetRooms: chapter " + std::to_string(_chapterID) +
                           " has no dead end; no boss, treasure or shop room is placed");
    } else {
        size_t k = 0;
        for (int32_t t = 0; t <= 9; ++t) {
            // With five dead ends in chapter 1, boss, treasure and shop take the first three. If
            // the draw for kind 3 is 55, kinds 3 to 6 are all refused, and kinds 7 and 8 then use
            // up the last two, which stay normal rooms.
            if (!TryAddSpecialRoom(D[k], t)) continue;
            if (++k == D.size()) break;
        }
    }

    std::vector<std::shared_ptr<Room>> candidates;
    // The column-by-column order decides each candidate's index, and the draws below pick by
    // index, so changing the scan would move the hidden room.
    for (int32_t cx = 0; cx < ROOM_COLUMN_COUNT; ++cx) {
        for (int32_t cy = 0; cy < ROOM_ROW_COUNT; ++cy) {
            const Vec p(cx, cy);
            if ((*roomArray)[p] != nullptr) continue;
            auto empty = Place<RoomNull>(p, 0);
            if (!GetNeighborRoom(p, Room::SCENE_TYPE_NORMAL).empty() ||
                !GetNeighborRoom(p, Room::SCENE_TYPE_START).empty())
                candidates.push_back(empty);
        }
    }

    // Up to four different cells, as each pick is erased from the list. The first becomes the
    // hidden room.
    const size_t m = std::min<size_t>(4, candidates.size());
    for (size_t n = 0; n < m; ++n) {
        const int32_t j = R(0, static_cast<int32_t>(candidates.size()) - 1);
        const std::shared_ptr<Room> c = candidates[static_cast<size_t>(j)];
        candidates.erase(candidates.begin() + j);
        if (n == 0) Place<RoomHide>(c->pos, c->roomID);
        // The hidden room's wall and up to three decoy walls towards empty cells.
        for (const auto& nb : GetNeighborRoom(c->pos)) {
            // Points from the neighbour to the cell: a room at (4, 3) beside the cell (4, 2) gets
            // (0, -1), which is north in kSteps.
            const Vec v = c->pos - nb->pos;
            if (std::find(nb->blockGateList.begin(), nb->blockGateList.end(), v) == nb->blockGateList.end())
                nb->blockGateList.push_back(v);
        }
    }
}

void Chapter::ResetTutorialMap() {
    TAMBLE_PATCH(void, "Tamble.Chapter.ResetTutorialMap", this);
    ChapterRandom* stream = ChapterRandom::current;
    if (stream == nullptr) {
        engine::Log::Error("Chapter.ResetTutorialMap: chapter " + std::to_string(_chapterID) +
                           " has no random stream; nothing is built");
        return;
    }
    // Without a map row the floor still gets built, by the walk.
    if (stream->mtbl == nullptr) {
        engine::Log::Error("Chapter.ResetTutorialMap: the seed row names a MAP row that does not exist for chapter " +
                           std::to_string(_chapterID) + "; the floor is built by the random walk");
        ResetRooms();
        return;
    }
    const std::vector<int32_t> kinds = stream->GetMapList();
    const std::vector<uint32_t> scenes = stream->GetSenceList();
    if (kinds.size() < static_cast<size_t>(ROOM_COLUMN_COUNT * ROOM_ROW_COUNT))
        engine::Log::Warn("Chapter.ResetTutorialMap: MAP row " + std::to_string(stream->mtbl->id()) + " has " +
                          std::to_string(kinds.size()) + " of 48 cells; the missing ones are empty");
    roomArray = std::make_shared<RoomGrid>(ROOM_COLUMN_COUNT, ROOM_ROW_COUNT);
    // Cleared so that a start room from an earlier build cannot hide its absence in the check at
    // the end.
    _startRoom.reset();
    int32_t id = 1;
    for (int32_t x = 0; x < ROOM_COLUMN_COUNT; ++x) {
        for (int32_t y = 0; y < ROOM_ROW_COUNT; ++y) {
            // The lists run row by row, so cell (3, 2) is entry 3 + 8 * 2 = 19. The loops go
            // column by column, so room ids count down the columns instead.
            const size_t i = static_cast<size_t>(x + ROOM_COLUMN_COUNT * y);
            // Entries past the end of a short list read as 0: an empty cell, or no scene override.
            const int32_t kind = i < kinds.size() ? kinds[i] : 0;
            const uint32_t s = i < scenes.size() ? scenes[i] : 0;
            const Vec p(x, y);
            std::shared_ptr<Room> room;
            switch (kind) {
                case 1: room = Place<RoomNormal>(p, id); break;
                case 2: room = Place<RoomTreasure>(p, id); break;
                case 3: room = Place<RoomShop>(p, id); break;
                case 4: room = Place<RoomBoss>(p, id); break;
                case 5: room = Place<RoomChallenge>(p, id); break;
                case 6: room = Place<RoomGamble>(p, id); break;
                case 7: room = Place<RoomHide>(p, id); break;
                case 8: room = Place<RoomBossChallenge>(p, id); break;
                case 9: room = Place<RoomHotWax>(p, id); break;
                // If a layout holds several cells of kind 100, the last one scanned becomes
                // _startRoom.
                case 100: room = _startRoom = Place<RoomStart>(p, id); break;
                default: room = Place<RoomNull>(p, 0); break;
            }
            // Kind 0 uses up no id, so the numbering has no gaps for empty cells.
            if (kind == 0) continue;
            if (s != 0) room->SetTableID(s);
            id += 1;
        }
    }
    if (!_startRoom)
        engine::Log::Error("Chapter.ResetTutorialMap: MAP row " + std::to_string(stream->mtbl->id()) +
                           " has no start room");
}

}  // namespace Tamble
