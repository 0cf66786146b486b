/*
 * Seeds item entities from their room's item list stream and decides what a vending machine drops
 * when it breaks. Bomb first tries the drop that the run's seed row fixes for the current chapter,
 * then falls back to the pool of the machine's kind. Each kind supplies only its list and its
 * pool, both reached through GameRandom::current. A fixed drop is also removed from the run's
 * pools, so breaking a machine changes what later draws can give.
 */
#include "framework/gameplay/random/ItemEntityRandom.h"

#include <stdexcept>

#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"

namespace framework {

namespace {
// Runs before the base class is constructed, so a wrong parent throws before any stream exists. A
// null parent fails the cast and throws too.
int32_t DropSeed(TamblRandom* parent) {
    auto* room = dynamic_cast<RoomRandom*>(parent);
    if (room == nullptr)
        throw std::invalid_argument("an item entity stream needs a room stream as its parent");
    // One draw of the room's item list stream, not of the room stream itself.
    return room->GetDropItemRandom();
}
const Table::GAME_SEED* SeedRow() {
    return GameRandom::current ? GameRandom::current->stbl : nullptr;
}
}  // namespace

ItemEntityRandom::ItemEntityRandom(int32_t uniqueId, TamblRandom* parent)
    : TamblRandom(DropSeed(parent)), uniqueId(uniqueId) {
    // The base was given a plain seed instead of the parent, so the link is set by hand.
    this->parent = parent;
}

MachineEntityRandom::MachineEntityRandom(int32_t uniqueId, TamblRandom* parent)
    : ItemEntityRandom(uniqueId, parent) {
    // The machine's first own draw, inclusive of 5 and 20; kept so saved runs replay.
    DoWrolkNumber = Next(5, 20);
}

// A fixed drop needs a machine owned by its room, a curated seed row and a nonzero entry for the
// chapter. With a list of {0, 12}, chapter 0 uses the pool and chapter 1 looks up row 12.
uint32_t MachineEntityRandom::Bomb() {
    GameRandom* run = GameRandom::current;
    const google::protobuf::RepeatedField<uint32_t>* list = MachineList();
    if (OwnerIsRoom && run != nullptr && run->stbl != nullptr && list != nullptr) {
        const int32_t i = Tamble::ChapterRandom::current ? Tamble::ChapterRandom::current->chapterIndex : 0;
        if (i >= 0 && i < list->size() && list->Get(i) != 0) {
            const Table::MACHINE_BOMB* row =
                Tamble::MachineBombTableManager::Instance().TryGetValue(list->Get(i));
            // An item no longer available in the run is not dropped again; the machine then draws
            // from its pool.
            if (row != nullptr && run->AllItemContaintId(row->dropid())) {
                run->RemoveItem(row->dropid());
                return row->dropid();
            }
        }
    }
    // Inside this class the plain name EntityPool means the virtual method, so the type has to be
    // written with its namespace.
    framework::EntityPool* pool = EntityPool();
    // A machine kind without a pool gives the fallback item rather than failing.
    if (pool == nullptr) return framework::EntityPool::kFallbackItemId;
    return pool->GetNextItemId();
}

// Points into the seed row without copying. Null, when there is no run or no curated row, sends
// Bomb to the pool.
const google::protobuf::RepeatedField<uint32_t>* CoinMachinEntityRandom::MachineList() const {
    const Table::GAME_SEED* row = SeedRow();
    return row ? &row->coinmachinedropitemlist() : nullptr;
}
// The run owns the pool, so the pointer must not outlive it.
framework::EntityPool* CoinMachinEntityRandom::EntityPool() const {
    return GameRandom::current ? GameRandom::current->MachineCoinEntityPool.get() : nullptr;
}

const google::protobuf::RepeatedField<uint32_t>* HeartMachineEntityRandom::MachineList() const {
    const Table::GAME_SEED* row = SeedRow();
    return row ? &row->heartmachinedropitemlist() : nullptr;
}
framework::EntityPool* HeartMachineEntityRandom::EntityPool() const {
    return GameRandom::current ? GameRandom::current->MachineHeartEntityPool.get() : nullptr;
}

const google::protobuf::RepeatedField<uint32_t>* GreenCrystalMachineEntityRandom::MachineList() const {
    const Table::GAME_SEED* row = SeedRow();
    return row ? &row->greenmachinedropitemlist() : nullptr;
}
framework::EntityPool* GreenCrystalMachineEntityRandom::EntityPool() const {
    return GameRandom::current ? GameRandom::current->MachineGreenCrystalEntityPool.get() : nullptr;
}

}  // namespace framework
