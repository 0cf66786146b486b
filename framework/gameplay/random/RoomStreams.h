/*
 * Declares four of the room kinds that CreateForRoom makes, and the bomb machine's stream. The
 * room kinds inherit ids, sub-streams and curated items from RoomRandom and differ in the pool
 * they supply.
 */
#pragma once

#include <cstdint>

#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/gameplay/random/RoomRandom.h"

namespace Tamble {

class BossRoomRandom : public framework::RoomRandom {
public:
    using RoomRandom::RoomRandom;
    framework::EntityPool* EntityPool() const override;
};

// Supplies no pool, so when no curated item is left GetItemId warns and returns the fallback item.
class StartRoomRandom : public framework::RoomRandom {
public:
    using RoomRandom::RoomRandom;
};

class ChallengeRoomRandom : public framework::RoomRandom {
public:
    using RoomRandom::RoomRandom;
    framework::EntityPool* EntityPool() const override;
};

class BossChallengeRoomRandom : public framework::RoomRandom {
public:
    using RoomRandom::RoomRandom;
    framework::EntityPool* EntityPool() const override;
};

class BombMachineEntityRandom : public framework::MachineEntityRandom {
public:
    using MachineEntityRandom::MachineEntityRandom;
    const google::protobuf::RepeatedField<uint32_t>* MachineList() const override;
    framework::EntityPool* EntityPool() const override;
};

}  // namespace Tamble
