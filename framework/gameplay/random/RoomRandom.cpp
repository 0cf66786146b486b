/*
 * Builds a room's random stream from the current chapter stream and answers the room's questions
 * with it. Construction splits the stream into separately seeded sub-streams, so extra draws for
 * one kind of entity do not shift the results of another. Packed ids carry chapter and room, which
 * lets one room find an item stream made in another. Values listed in the run's seed row take
 * precedence; pools and random draws are the fallback. GameRandom::current and
 * ChapterRandom::current are read at call time, so they must be set before a room is created or
 * asked for an item.
 */
#include "framework/gameplay/random/RoomRandom.h"

#include <algorithm>
#include <string>

#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/RoomStreams.h"
#include "framework/core/Util.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/RandomRunContext.h"
#include "tables/OtherTableManagers.h"

namespace framework {

// Non-owning: it does not keep the room alive, and the destructor clears it.
RoomRandom* RoomRandom::current = nullptr;

namespace {
// Null without a run or without a seed row; callers then treat every curated value as absent.
const Table::GAME_SEED* SeedRow() {
    return GameRandom::current ? GameRandom::current->stbl : nullptr;
}
}  // namespace

// Each Next() advances this stream, so a subclass constructor that draws more starts at the sixth
// value.
RoomRandom::RoomRandom(int32_t roomId, TamblRandom* parent) : TamblRandom(parent), roomId(roomId) {
    // Five sub-stream seeds in this order; kept so saved runs replay.
    monsterEntityList = std::make_shared<EntityList<std::shared_ptr<MonsterRandom>>>(Next());
    consumableEntityList = std::make_shared<EntityList<std::shared_ptr<ConsumableRandom>>>(Next());
    itemEntityList = std::make_shared<EntityList<std::shared_ptr<ItemEntityRandom>>>(Next());
    monsterGroupRandom = std::make_shared<BaseRandom>(Next());
    breakableEntityList = std::make_shared<EntityList<std::shared_ptr<Tamble::BreakableRandom>>>(Next());
}

RoomRandom::~RoomRandom() {
    // Compares first, because another room may already be current while this one is being
    // released.
    if (current == this) current = nullptr;
}

std::shared_ptr<RoomRandom> RoomRandom::CreateForRoom(std::string_view roomClassName, int32_t roomID,
                                                      TamblRandom* /*parent*/) {
    Tamble::ChapterRandom* chapter = Tamble::ChapterRandom::current;
    std::shared_ptr<RoomRandom> made;
    // The null pointer passed in carries only a type: decltype recovers the room kind and nothing
    // dereferences it.
    auto make = [&](auto* kind) {
        using Kind = std::remove_pointer_t<decltype(kind)>;
        // Tested inside make, so a known name without a chapter logs a warning while an unknown
        // name returns null silently.
        if (chapter == nullptr) {
            framework::Util::LogWarning("RoomRandom.Create: no current chapter stream for room " +
                                        std::to_string(roomID));
            return;
        }
        made = std::make_shared<Kind>(roomID, chapter);
    };
    if (roomClassName == "RoomNormal")
        make(static_cast<NormalRoomRandom*>(nullptr));
    else if (roomClassName == "RoomBoss")
        make(static_cast<Tamble::BossRoomRandom*>(nullptr));
    else if (roomClassName == "RoomTreasure")
        make(static_cast<TreasureRoomRandom*>(nullptr));
    else if (roomClassName == "RoomShop")
        make(static_cast<ShopRoomRandom*>(nullptr));
    else if (roomClassName == "RoomStart")
        make(static_cast<Tamble::StartRoomRandom*>(nullptr));
    else if (roomClassName == "RoomHide")
        make(static_cast<HideRoomRandom*>(nullptr));
    else if (roomClassName == "RoomHotWax")
        make(static_cast<HotWaxRoomRandom*>(nullptr));
    else if (roomClassName == "RoomChallenge")
        make(static_cast<Tamble::ChallengeRoomRandom*>(nullptr));
    else if (roomClassName == "RoomBossChallenge")
        make(static_cast<Tamble::BossChallengeRoomRandom*>(nullptr));
    else if (roomClassName == "RoomGamble")
        make(static_cast<GambleRoomRandom*>(nullptr));
    // A non-null result implies a non-null chapter, so no second check is needed.
    if (made) chapter->AddChild(made);
    return made;
}

int32_t RoomRandom::chapterIndex() const {
    return Tamble::ChapterRandom::current ? Tamble::ChapterRandom::current->chapterIndex : 0;
}

int32_t RoomRandom::Encode(int32_t uniqute) const {
    // Chapter 2, room 5 and counter 7 pack to 33554432 + 327680 + 7 = 33882119. The parts are not
    // masked: they stay separable while the counter is below 65536 and the room id below 256. The
    // shifts are done unsigned so that high bits may reach the sign bit.
    const uint32_t packed = static_cast<uint32_t>(uniqute) | (static_cast<uint32_t>(chapterIndex()) << 24) |
                            (static_cast<uint32_t>(roomId) << 16);
    return static_cast<int32_t>(packed);
}

int32_t RoomRandom::ItemUniqueId() {
    const int32_t id = Encode(itemUniqueId);
    // Adds as unsigned, so the counter wraps at its limit instead of hitting signed overflow.
    itemUniqueId = static_cast<int32_t>(static_cast<uint32_t>(itemUniqueId) + 1u);
    return id;
}

// Reverses Encode: 33882119 >> 24 is chapter 2, and 33882119 >> 16 is 517, less 2 * 256 leaves
// room 5. The subtraction keeps the room within 0 to 255 even for a negative id.
void RoomRandom::Decode(int32_t uniqute, int32_t& chapterid, int32_t& roomid) {
    chapterid = uniqute >> 24;  // arithmetic shift
    roomid = (uniqute >> 16) - chapterid * 256;
}

std::shared_ptr<ItemEntityRandom> RoomRandom::GetItemRandom(int32_t uniqute) const {
    int32_t chapterid = 0;
    int32_t roomid = 0;
    Decode(uniqute, chapterid, roomid);
    const EntityList<std::shared_ptr<ItemEntityRandom>>* list = nullptr;
    // The own room is tried first, so its streams are found even without a current run. The room
    // stores no chapter of its own; the current chapter stands in for it.
    if (chapterid == chapterIndex() && roomid == roomId) {
        list = itemEntityList.get();
    } else if (GameRandom::current != nullptr && chapterid >= 0 &&
               static_cast<size_t>(chapterid) < GameRandom::current->listChapter.size()) {
        // By position in the run's chapter list, so an item carried out of its room finds its stream.
        const auto& chapter = GameRandom::current->listChapter[chapterid];
        // An empty chapter slot or a room not in that chapter leaves list null, and the lookup
        // returns null.
        if (chapter) {
            if (const RoomRandom* room = chapter->GetRoomRandom(roomid)) list = room->itemEntityList.get();
        }
    }
    if (list == nullptr) return nullptr;
    for (const auto& entry : list->listEntityPool) {
        // Matches the whole packed id, not just the counter part.
        if (entry && entry->uniqueId == uniqute) return entry;
    }
    return nullptr;
}

// Called by the AddChild_Item template, which then returns null instead of a stream of the wrong
// kind.
void RoomRandom::LogItemKindMismatch(int32_t uniqute) {
    framework::Util::LogWarning("RoomRandom.AddChild_Item: the stream of " + std::to_string(uniqute) +
                                " is of another kind");
}

std::shared_ptr<Tamble::BreakableRandom> RoomRandom::AddChild_Breakable(int32_t uniqute) {
    // Asking twice for one id returns the same stream, so its draws continue instead of starting
    // over.
    if (auto existing = GetBreakableRandom(uniqute)) return existing;
    auto made = std::make_shared<Tamble::BreakableRandom>(uniqute, this);
    breakableEntityList->Add(made);
    return made;
}

// Searches this room only, unlike GetItemRandom, which follows the id to other rooms.
std::shared_ptr<Tamble::BreakableRandom> RoomRandom::GetBreakableRandom(int32_t uniqute) const {
    for (const auto& entry : breakableEntityList->listEntityPool) {
        if (entry && entry->uniqute == uniqute) return entry;
    }
    return nullptr;
}

int32_t RoomRandom::GetCreateMonsterRandom(int32_t min, int32_t max) {
    return monsterGroupRandom->Next(min, max);
}

int32_t RoomRandom::GetLevelDropConsumableRandom(int32_t min, int32_t max) {
    // The list is itself a stream besides holding entries; this draw advances the list's own
    // state, not that of an entry.
    return consumableEntityList->Next(min, max);
}

int32_t RoomRandom::GetDropItemRandom() {
    return itemEntityList->Next();
}

// Returns one boss with count 1, taken from the seed row at the chapter's index. No value means
// that nothing is curated: the scene is not a boss room, the row is missing, the index is outside
// the list, or the entry is 0.
std::optional<std::vector<Table::MonsterInfo>> RoomRandom::GetListMonsterInfo() const {
    const Table::GAME_SEED* row = SeedRow();
    if (RandomRunContext::Get().CurrentRoomSceneType() != Table::SCENE_TYPE_BOSS || row == nullptr)
        return std::nullopt;
    const int32_t i = chapterIndex();
    if (i < 0 || i >= row->bossidlist_size() || row->bossidlist(i) == 0) return std::nullopt;
    Table::MonsterInfo info;
    info.set_id(row->bossidlist(i));
    info.set_count(1);
    return std::vector<Table::MonsterInfo>{info};
}

// Points into the seed row without copying, so the result must not outlive that row.
const google::protobuf::RepeatedField<uint32_t>* RoomRandom::ItemList() const {
    const Table::GAME_SEED* row = SeedRow();
    return row ? &row->dropitemlist() : nullptr;
}

// Walks the curated list for the first id the run still has. With ids 7 and 9 and only 9 left, the
// cursor moves from 0 to 1 and 9 is removed and returned; the next call moves to 2, the end of the
// list, and asks the pool.
uint32_t RoomRandom::GetItemId() {
    GameRandom* run = GameRandom::current;
    const google::protobuf::RepeatedField<uint32_t>* list = ItemList();
    // ItemList() is virtual, so a non-null list from an override does not prove that a run exists.
    if (run != nullptr && run->stbl != nullptr && list != nullptr) {
        while (curItemListIndex >= 0 && curItemListIndex < list->size()) {
            const uint32_t id = list->Get(curItemListIndex);
            if (run->AllItemContaintId(id)) {
                // Taking the id out of the run stops a later curated lookup, in this room or
                // another, from handing it out again.
                run->RemoveItem(id);
                // The cursor stays: the next call finds the id gone and moves on. Kept so saved runs replay.
                return id;
            }
            curItemListIndex += 1;
        }
    }
    // The framework:: prefix is required: inside the class, the method of the same name hides the
    // type.
    framework::EntityPool* pool = EntityPool();
    if (pool == nullptr) {
        // A kind without a pool hands out the fallback item instead of failing.
        framework::Util::LogWarning("RoomRandom.GetItemId: room " + std::to_string(roomId) +
                                    " has no item pool; handing out the fallback item");
        return framework::EntityPool::kFallbackItemId;
    }
    return pool->GetNextItemId();
}

// Resets the streams, and for items and breakables also each entry. The item id counter and the
// curated list cursor are left as they are.
void RoomRandom::Reset() {
    TamblRandom::Reset();
    if (monsterEntityList) monsterEntityList->Reset();
    if (consumableEntityList) consumableEntityList->Reset();
    if (itemEntityList) {
        itemEntityList->Reset();
        for (const auto& entry : itemEntityList->listEntityPool) {
            if (entry) entry->Reset();
        }
    }
    if (monsterGroupRandom) monsterGroupRandom->Reset();
    if (breakableEntityList) {
        breakableEntityList->Reset();
        for (const auto& entry : breakableEntityList->listEntityPool) {
            if (entry) entry->Reset();
        }
    }
}

// Null without a run, in which case GetItemId hands out the fallback item. The pool is held by the
// run, so all treasure rooms of a run share it.
framework::EntityPool* TreasureRoomRandom::EntityPool() const {
    return GameRandom::current ? GameRandom::current->tresureEntityPool.get() : nullptr;
}

framework::EntityPool* ShopRoomRandom::EntityPool() const {
    return GameRandom::current ? GameRandom::current->shopEntityPool.get() : nullptr;
}

framework::EntityPool* HideRoomRandom::EntityPool() const {
    return GameRandom::current ? GameRandom::current->hideRoomEntityPool.get() : nullptr;
}

HotWaxRoomRandom::HotWaxRoomRandom(int32_t roomId, TamblRandom* parent) : RoomRandom(roomId, parent) {
    // The base constructor has already taken five draws, so this seed is the sixth; another draw
    // before it would change the room's results.
    hotWaxRandom = std::make_shared<BaseRandom>(Next());
}

framework::EntityPool* HotWaxRoomRandom::EntityPool() const {
    return GameRandom::current ? GameRandom::current->hotWaxRoomEntityPool.get() : nullptr;
}

// The chapter index selects a key in the seed row, and idx selects a weight in the table row under
// that key. A curated hit does not advance hotWaxRandom. A zero key, an unknown key or an idx out
// of range leads to the random draw.
int32_t HotWaxRoomRandom::GetHotWaxRoomRandom(int32_t idx) {
    const Table::GAME_SEED* row = SeedRow();
    const int32_t i = chapterIndex();
    if (row != nullptr && i >= 0 && i < row->hotwaxroom_size() && row->hotwaxroom(i) != 0) {
        const Table::HOT_WAX_WEIGHT* weights = Tamble::HotWaxWeightTableManager::Instance().TryGetValue(
            static_cast<int64_t>(row->hotwaxroom(i)));
        if (weights != nullptr && idx >= 0 && idx < weights->hotwaxweight_size())
            return weights->hotwaxweight(idx);
    }
    // Inclusive of 0 and 100; kept so saved runs replay.
    return hotWaxRandom->Next(0, 100);
}

void HotWaxRoomRandom::Reset() {
    // The base resets only the sub-streams it knows; hotWaxRandom has to be reset here.
    RoomRandom::Reset();
    if (hotWaxRandom) hotWaxRandom->Reset();
}

}  // namespace framework
