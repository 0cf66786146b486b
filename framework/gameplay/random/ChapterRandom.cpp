/*
 * Derives one chapter's random streams from its parent stream and answers lookups against the
 * run's seed row. The seeding constructor draws two child seeds, then resolves the chapter's fixed
 * map, if the row names one, into mtbl, which the list getters copy from. Room streams are added
 * afterwards through AddChild and found by room id. Chapter lookups in the seed row go through
 * GameRandom::current, so their answers depend on which run is current at the time of the call.
 */
#include "framework/gameplay/random/ChapterRandom.h"

#include <algorithm>

#include "engine/script/PatchSlot.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "tables/DungeonTableManagers.h"

namespace Tamble {

// Non-owning. Construction does not set it, so the code that makes a chapter current must assign
// it.
ChapterRandom* ChapterRandom::current = nullptr;

namespace {
const Table::GAME_SEED* SeedRow() {
    return framework::GameRandom::current ? framework::GameRandom::current->stbl : nullptr;
}
}  // namespace

ChapterRandom::ChapterRandom(int32_t chapterIndex, framework::TamblRandom* parent)
    : TamblRandom(parent), chapterIndex(chapterIndex) {
    TAMBLE_PATCH_CTOR("Tamble.ChapterRandom.ChapterRandom", this, chapterIndex, parent);
    // Layout stream first, then the unused second stream; kept in this order so saved runs replay.
    roomRandom = std::make_shared<framework::BaseRandom>(Next());
    // This draw advances the chapter's own stream even though its result goes unused; without it,
    // every later draw from that stream would shift.
    sceneTableRandom = std::make_shared<framework::BaseRandom>(Next());
    // hasMap() has already ruled out a null row and an index out of range, so SeedRow() can be
    // dereferenced here.
    if (hasMap()) {
        mtbl =
            MapTableManager::Instance().TryGetValue(static_cast<int64_t>(SeedRow()->maplist(chapterIndex)));
    }
}

ChapterRandom::~ChapterRandom() {
    // Compared first, so that destroying an old chapter after its successor became current leaves
    // the successor in place.
    if (current == this) current = nullptr;
}

bool ChapterRandom::hasMap() const {
    TAMBLE_PATCH(bool, "Tamble.ChapterRandom.hasMap", this);
    const Table::GAME_SEED* row = SeedRow();
    // An entry of 0 means no fixed map: with maplist {0, 7}, chapter 0 gives false, 1 gives true
    // and 2 is out of range.
    return row != nullptr && chapterIndex >= 0 && chapterIndex < row->maplist_size() &&
           row->maplist(chapterIndex) != 0;
}

std::vector<int32_t> ChapterRandom::GetMapList() const {
    TAMBLE_PATCH(std::vector<int32_t>, "Tamble.ChapterRandom.GetMapList", this);
    if (mtbl == nullptr) return {};
    return {mtbl->mapinfo().begin(), mtbl->mapinfo().end()};
}

std::vector<uint32_t> ChapterRandom::GetSenceList() const {
    TAMBLE_PATCH(std::vector<uint32_t>, "Tamble.ChapterRandom.GetSenceList", this);
    if (mtbl == nullptr) return {};
    return {mtbl->scene_id_list().begin(), mtbl->scene_id_list().end()};
}

int32_t ChapterRandom::GetGenerateRoomRandom(int32_t min, int32_t max) {
    TAMBLE_PATCH(int32_t, "Tamble.ChapterRandom.GetGenerateRoomRandom", this, min, max);
    return roomRandom->Next(min, max);
}

int32_t ChapterRandom::GetGenerateSceneTableRandom(int32_t min, int32_t max) {
    TAMBLE_PATCH(int32_t, "Tamble.ChapterRandom.GetGenerateSceneTableRandom", this, min, max);
    return roomRandom->Next(min, max);
}

void ChapterRandom::AddChild(std::shared_ptr<framework::RoomRandom> room) {
    TAMBLE_PATCH(void, "Tamble.ChapterRandom.AddChild", this, room);
    if (!room) return;
    const int32_t id = room->roomId;
    auto it =
        std::find_if(listRoom.begin(), listRoom.end(), [id](const auto& r) { return r && r->roomId == id; });
    // A replacement moves to the end: adding room 2 to 1, 2, 3 leaves 1, 3, 2.
    if (it != listRoom.end()) listRoom.erase(it);
    listRoom.push_back(std::move(room));
}

framework::RoomRandom* ChapterRandom::GetRoomRandom(int32_t roomId) const {
    TAMBLE_PATCH(framework::RoomRandom*, "Tamble.ChapterRandom.GetRoomRandom", this, roomId);
    for (const auto& r : listRoom) {
        if (r && r->roomId == roomId) return r.get();
    }
    return nullptr;
}

Table::ItemType ChapterRandom::GetAddtionConsumableWeight() const {
    TAMBLE_PATCH(Table::ItemType, "Tamble.ChapterRandom.GetAddtionConsumableWeight", this);
    const Table::GAME_SEED* row = SeedRow();
    if (row == nullptr || chapterIndex < 0 || chapterIndex >= row->addtionweighttype_size())
        return Table::ITEM_TYPE_INVALID;
    return static_cast<Table::ItemType>(row->addtionweighttype(chapterIndex));
}

void ChapterRandom::Reset() {
    TAMBLE_PATCH(void, "Tamble.ChapterRandom.Reset", this);
    TamblRandom::Reset();
    // Null after default construction, hence the checks. No seeds are redrawn, and listRoom keeps
    // its entries.
    if (roomRandom) roomRandom->Reset();
    if (sceneTableRandom) sceneTableRandom->Reset();
    for (const auto& r : listRoom) {
        if (r) r->Reset();
    }
}

}  // namespace Tamble
