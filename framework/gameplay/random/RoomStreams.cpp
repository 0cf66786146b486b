/*
 * Selects the item pools for boss, challenge and boss-challenge rooms and for the bomb machine,
 * and the bomb machine's curated list. For the rooms, RoomRandom::GetItemId asks for the pool once
 * the curated list has nothing left. Each method begins with a patch slot keyed by its own name,
 * and yields null when no run is current. The pools are held by GameRandom, so rooms of one kind
 * share one.
 */
#include "framework/gameplay/random/RoomStreams.h"

#include "engine/script/PatchSlot.h"
#include "framework/gameplay/random/GameRandom.h"
#include "table.pb.h"

namespace Tamble {

using framework::GameRandom;

framework::EntityPool* BossRoomRandom::EntityPool() const {
    TAMBLE_PATCH(framework::EntityPool*, "Tamble.BossRoomRandom.EntityPool", this);
    return GameRandom::current ? GameRandom::current->bossRoomEntityPool.get() : nullptr;
}

framework::EntityPool* ChallengeRoomRandom::EntityPool() const {
    TAMBLE_PATCH(framework::EntityPool*, "Tamble.ChallengeRoomRandom.EntityPool", this);
    return GameRandom::current ? GameRandom::current->ChallengeEntityPool.get() : nullptr;
}

framework::EntityPool* BossChallengeRoomRandom::EntityPool() const {
    TAMBLE_PATCH(framework::EntityPool*, "Tamble.BossChallengeRoomRandom.EntityPool", this);
    return GameRandom::current ? GameRandom::current->BossChallengeEntityPool.get() : nullptr;
}

const google::protobuf::RepeatedField<uint32_t>* BombMachineEntityRandom::MachineList() const {
    TAMBLE_PATCH(const google::protobuf::RepeatedField<uint32_t>*,
                 "Tamble.BombMachineEntityRandom.MachineList", this);
    const Table::GAME_SEED* row = GameRandom::current ? GameRandom::current->stbl : nullptr;
    // Hands out the address of the row's own list; it is valid only as long as the row.
    return row ? &row->bombmachinedropitemlist() : nullptr;
}

framework::EntityPool* BombMachineEntityRandom::EntityPool() const {
    TAMBLE_PATCH(framework::EntityPool*, "Tamble.BombMachineEntityRandom.EntityPool", this);
    return GameRandom::current ? GameRandom::current->MachineBombEntityPool.get() : nullptr;
}

}  // namespace Tamble
