#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/gameplay/random/BreakableRandom.h"
#include "engine/core/TypeName.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/random/EntityList.h"
#include "framework/random/EntityPool.h"
#include "framework/random/TamblRandom.h"
#include "table.pb.h"

namespace framework {

// A room's stream, seeded from its chapter stream. Its first five draws seed its sub-streams;
// it hands out the room's unique entity ids and its next item id.
class RoomRandom : public TamblRandom {
public:
    // The room being played; set when a room is entered.
    static RoomRandom* current;

    // Saved members.
    int32_t roomId = 0;
    int32_t itemUniqueId = 0;
    // Made empty for loading, so a record read without one of them still works (seed 0).
    std::shared_ptr<EntityList<std::shared_ptr<MonsterRandom>>> monsterEntityList =
        std::make_shared<EntityList<std::shared_ptr<MonsterRandom>>>();
    std::shared_ptr<EntityList<std::shared_ptr<ConsumableRandom>>> consumableEntityList =
        std::make_shared<EntityList<std::shared_ptr<ConsumableRandom>>>();
    std::shared_ptr<EntityList<std::shared_ptr<ItemEntityRandom>>> itemEntityList =
        std::make_shared<EntityList<std::shared_ptr<ItemEntityRandom>>>();
    std::shared_ptr<BaseRandom> monsterGroupRandom = std::make_shared<BaseRandom>();
    std::shared_ptr<EntityList<std::shared_ptr<Tamble::BreakableRandom>>> breakableEntityList =
        std::make_shared<EntityList<std::shared_ptr<Tamble::BreakableRandom>>>();

    // Read position in the curated drop list. Not saved: a loaded room scans from 0 again.
    int32_t curItemListIndex = 0;

    RoomRandom() = default;
    RoomRandom(int32_t roomId, TamblRandom* parent);
    ~RoomRandom() override;
    RoomRandom(const RoomRandom&) = delete;
    RoomRandom& operator=(const RoomRandom&) = delete;

    // With a stream kind: made through its (roomId, parent) constructor. With a room class: the
    // stream kind of that room, as CreateForRoom does by the class's simple name.
    template <class T>
    static auto Create(int32_t roomID, TamblRandom* parent) {
        if constexpr (std::is_base_of_v<RoomRandom, T>) {
            return std::make_shared<T>(roomID, parent);
        } else {
            return CreateForRoom(engine::ShortTypeName<T>(), roomID, parent);
        }
    }
    // The stream kind of a room class, by the class's simple name ("RoomBoss", ...), seeded from
    // ChapterRandom::current (the parent argument is not used) and registered with it. Unknown
    // names, and a missing chapter stream, create nothing.
    static std::shared_ptr<RoomRandom> CreateForRoom(std::string_view roomClassName, int32_t roomID,
                                                     TamblRandom* parent = nullptr);

    template <class T>
    static T* GetTypeRoomRandom() {
        return dynamic_cast<T*>(current);
    }

    // itemUniqueId | chapter << 24 | roomId << 16, then the counter advances.
    int32_t ItemUniqueId();
    int32_t Encode(int32_t uniqute) const;
    static void Decode(int32_t uniqute, int32_t& chapterid, int32_t& roomid);
    // The chapter index of ChapterRandom::current (0 without one).
    int32_t chapterIndex() const;

    // The item stream with that id (found wherever it was made); otherwise a new T made here.
    template <class T>
    std::shared_ptr<T> AddChild_Item(int32_t uniqute);
    std::shared_ptr<ItemEntityRandom> GetItemRandom(int32_t uniqute) const;
    std::shared_ptr<Tamble::BreakableRandom> AddChild_Breakable(int32_t uniqute);
    std::shared_ptr<Tamble::BreakableRandom> GetBreakableRandom(int32_t uniqute) const;

    int32_t GetCreateMonsterRandom(int32_t min, int32_t max);
    int32_t GetLevelDropConsumableRandom(int32_t min, int32_t max);
    virtual int32_t GetDropItemRandom();
    std::optional<std::vector<Table::MonsterInfo>> GetListMonsterInfo() const;

    // The room's next item id: the curated drop list first, then the kind's pool.
    virtual uint32_t GetItemId();
    // The curated drop list of the run's seed row, or none.
    virtual const google::protobuf::RepeatedField<uint32_t>* ItemList() const;
    virtual framework::EntityPool* EntityPool() const { return nullptr; }

    void Reset() override;

private:
    static void LogItemKindMismatch(int32_t uniqute);
};

class NormalRoomRandom : public RoomRandom {
public:
    using RoomRandom::RoomRandom;
};

class TreasureRoomRandom : public RoomRandom {
public:
    using RoomRandom::RoomRandom;
    framework::EntityPool* EntityPool() const override;
};

class ShopRoomRandom : public RoomRandom {
public:
    using RoomRandom::RoomRandom;
    framework::EntityPool* EntityPool() const override;
};

class HideRoomRandom : public RoomRandom {
public:
    using RoomRandom::RoomRandom;
    framework::EntityPool* EntityPool() const override;
};

class GambleRoomRandom : public RoomRandom {
public:
    using RoomRandom::RoomRandom;
};

// The hot-wax (sacrifice) room has a sixth sub-stream.
class HotWaxRoomRandom : public RoomRandom {
public:
    // Saved member.
    std::shared_ptr<BaseRandom> hotWaxRandom = std::make_shared<BaseRandom>();

    HotWaxRoomRandom() = default;
    HotWaxRoomRandom(int32_t roomId, TamblRandom* parent);

    framework::EntityPool* EntityPool() const override;
    // The curated value for draw `idx` of this chapter, else hotWaxRandom.Next(0, 100).
    int32_t GetHotWaxRoomRandom(int32_t idx);
    void Reset() override;
};

template <class T>
std::shared_ptr<T> RoomRandom::AddChild_Item(int32_t uniqute) {
    if (std::shared_ptr<ItemEntityRandom> existing = GetItemRandom(uniqute)) {
        auto typed = std::dynamic_pointer_cast<T>(existing);
        if (!typed) LogItemKindMismatch(uniqute);
        return typed;
    }
    auto made = std::make_shared<T>(uniqute, this);
    itemEntityList->Add(made);
    return made;
}

}  // namespace framework
