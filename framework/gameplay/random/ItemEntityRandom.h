#pragma once

#include <cstdint>

#include "framework/random/EntityPool.h"
#include "framework/random/TamblRandom.h"

namespace google::protobuf {
template <typename T>
class RepeatedField;
}

namespace framework {

// Stream of one item entity (lying in a room, held after being picked up there, or for sale).
// Its seed is one draw of the room's item list stream, not of the room stream.
class ItemEntityRandom : public TamblRandom {
public:
    // Saved members.
    bool OwnerIsRoom = false;
    // Uses a vending machine takes before it breaks.
    int32_t DoWrolkNumber = 10;
    int32_t uniqueId = 0;

    ItemEntityRandom() = default;
    // `parent` must be a room stream; throws std::invalid_argument otherwise.
    ItemEntityRandom(int32_t uniqueId, TamblRandom* parent);

    void Reset() override { TamblRandom::Reset(); }
};

// A vending machine's stream: how many uses it takes and what it drops when it breaks.
class MachineEntityRandom : public ItemEntityRandom {
public:
    MachineEntityRandom() = default;
    MachineEntityRandom(int32_t uniqueId, TamblRandom* parent);

    // The item the machine drops when it breaks.
    virtual uint32_t Bomb();
    // The curated per-chapter machine set-ups of the run's seed row, or none.
    virtual const google::protobuf::RepeatedField<uint32_t>* MachineList() const { return nullptr; }
    virtual framework::EntityPool* EntityPool() const { return nullptr; }
};

class CoinMachinEntityRandom : public MachineEntityRandom {
public:
    using MachineEntityRandom::MachineEntityRandom;
    const google::protobuf::RepeatedField<uint32_t>* MachineList() const override;
    framework::EntityPool* EntityPool() const override;
};

class HeartMachineEntityRandom : public MachineEntityRandom {
public:
    using MachineEntityRandom::MachineEntityRandom;
    const google::protobuf::RepeatedField<uint32_t>* MachineList() const override;
    framework::EntityPool* EntityPool() const override;
};

class GreenCrystalMachineEntityRandom : public MachineEntityRandom {
public:
    using MachineEntityRandom::MachineEntityRandom;
    const google::protobuf::RepeatedField<uint32_t>* MachineList() const override;
    framework::EntityPool* EntityPool() const override;
};

// Streams no operation creates: a room's monster and consumable lists stay empty and only their
// own streams are drawn from.
class MonsterRandom : public TamblRandom {
public:
    MonsterRandom() = default;
    explicit MonsterRandom(TamblRandom* parent) : TamblRandom(parent) {}
    void Reset() override {}
};

class ConsumableRandom : public TamblRandom {
public:
    ConsumableRandom() = default;
    explicit ConsumableRandom(TamblRandom* parent) : TamblRandom(parent) {}
    void Reset() override {}
};

}  // namespace framework
