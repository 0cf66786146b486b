#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "framework/random/BaseRandom.h"
#include "framework/random/TamblRandom.h"
#include "table.pb.h"

namespace framework {
class RoomRandom;
}

namespace Tamble {

// One chapter's stream: its own draws seed the chapter's room streams; the layout stream
// `roomRandom` serves every layout and scene-row draw while the chapter is built.
class ChapterRandom : public framework::TamblRandom {
public:
    // The chapter being built or played.
    static ChapterRandom* current;

    // Saved members.
    int32_t chapterIndex = 0;
    std::shared_ptr<framework::BaseRandom> roomRandom;
    // Created and saved, never drawn from.
    std::shared_ptr<framework::BaseRandom> sceneTableRandom;
    std::vector<std::shared_ptr<framework::RoomRandom>> listRoom;

    // The fixed layout of this chapter, when the run's seed row names one. Not saved.
    const Table::MAP* mtbl = nullptr;

    ChapterRandom() { TAMBLE_PATCH_CTOR("Tamble.ChapterRandom.ChapterRandom", this); }
    ChapterRandom(int32_t chapterIndex, framework::TamblRandom* parent);
    ~ChapterRandom() override;
    ChapterRandom(const ChapterRandom&) = delete;
    ChapterRandom& operator=(const ChapterRandom&) = delete;

    bool hasMap() const;
    std::vector<int32_t> GetMapList() const;
    std::vector<uint32_t> GetSenceList() const;

    // Both draw roomRandom.Next(min, max), inclusive.
    int32_t GetGenerateRoomRandom(int32_t min, int32_t max);
    int32_t GetGenerateSceneTableRandom(int32_t min, int32_t max);

    // Replaces a stream with the same room id, then appends.
    void AddChild(std::shared_ptr<framework::RoomRandom> room);
    framework::RoomRandom* GetRoomRandom(int32_t roomId) const;

    Table::ItemType GetAddtionConsumableWeight() const;

    void Reset() override;
};

}  // namespace Tamble
