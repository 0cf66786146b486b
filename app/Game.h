#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dungeon/Chapter.h"
#include "engine/core/Event.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "framework/geometry/Direction.h"
#include "framework/geometry/Vec.h"
#include "hero/HeroData.h"
#include "items/ItemSliceData.h"
#include "app/AchievementData.h"
#include "app/CharLevelData.h"
#include "monsters/PetData.h"
#include "monsters/PlayDataStatistics.h"

namespace framework {
class GameRandom;
}

namespace Tamble {

// The one record of everything the player keeps: the profile and the run in
// progress. Root of the save file.
class Game {
public:
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // ---- the current record and its shortcuts ----
    static const std::shared_ptr<Game>& current();
    static void SetCurrent(std::shared_ptr<Game> game);
    static HeroData* curHeroData() {
        TAMBLE_PATCH(HeroData*, "Tamble.Game.curHeroData");
        return s_curHeroData.get();
    }
    static void SetCurHeroData(std::shared_ptr<HeroData> h) {
        TAMBLE_PATCH(void, "Tamble.Game.SetCurHeroData", h);
        s_curHeroData = std::move(h);
    }
    static PetData* curPetData() {
        TAMBLE_PATCH(PetData*, "Tamble.Game.curPetData");
        return s_curPetData.get();
    }
    static void SetCurPetData(std::shared_ptr<PetData> p) {
        TAMBLE_PATCH(void, "Tamble.Game.SetCurPetData", p);
        s_curPetData = std::move(p);
    }

    // The application version stamped into every save.
    static std::string applicationVersion;
    // When set, a save of another application version reads as no record.
    static bool deleteOtherVersionSave;

    // ---- saved members ----
    engine::DateTime saveTime;
    std::shared_ptr<HeroData> heroData;
    Vec curPos;
    int32_t curChapterIndex = -1;
    std::vector<std::shared_ptr<Chapter>> chapterList;
    std::vector<std::shared_ptr<ItemSliceData>> itemSliceDataList;
    std::vector<std::shared_ptr<CharLevelData>> charLevelDataList;
    bool pickUpFirstGreenCrystal = false;
    int32_t passGameCount = 0;
    int32_t tryCount = 0;
    int32_t failedCount = 0;
    std::vector<std::shared_ptr<CharLevelData>> petLevelDataList;
    int32_t curPetID = 0;
    std::shared_ptr<PetData> petData;
    std::shared_ptr<framework::GameRandom> gameRandom;
    std::vector<std::shared_ptr<AttrNodeData>> attrNodeDataList;
    std::shared_ptr<PlayDataStatistics> playDataStatistics;
    int32_t talentCost = 0;
    std::optional<std::string> lastDailyAwardTime;
    int32_t dailyAwardCnt = 0;
    std::optional<std::string> gameLogicVersion;
    int64_t guiderState = 0;
    bool lockBomb = false;
    std::shared_ptr<AchievementData> achievementData;
    bool HasFreeRebornCard = false;
    std::optional<std::string> lastAd2GoldTime;
    int32_t todayAd2GoldCnt = 0;
    bool everGoComment = false;
    std::optional<std::string> ExtensionData1;
    std::optional<std::string> ExtensionData2;

    int32_t gold() const {
        TAMBLE_PATCH(int32_t, "Tamble.Game.gold", this);
        return _gold;
    }
    void set_gold(int32_t v);
    // Raw store for the save reader: no event.
    void load_gold(int32_t v) {
        TAMBLE_PATCH(void, "Tamble.Game.load_gold", this, v);
        _gold = v;
    }

    // ---- not saved ----
    std::string lastSaveTag;
    // Set when the developer panel deleted the save: this record is never written again, so the
    // deletion holds until a new record is made (process only).
    bool saveDropped = false;
    float lastSaveTime = 0.0f;
    std::string chapterRoomChangeRecord;
    bool firstInit = false;
    engine::Event<> onGoldChange;
    engine::Event<> onChangeChapter;
    engine::Event<> onChangeRoom;
    // Every object the save reader made, so that plain pointers between
    // records stay valid for the life of the record.
    std::vector<std::shared_ptr<void>> loadedObjects;
    // A finished run's hero, pet and chapters, kept until the next state has loaded: the room's
    // creatures still stand (behind the result window, or until the switch destroys them) and read them.
    std::vector<std::shared_ptr<void>> retiredRun;

    Chapter* curChapter() const;
    Room* curRoom() const;

    // ---- operations ----
    void Init();
    void Reset(bool firstInit, bool needShowPlayData);
    // Moves the run's hero, pet and chapters into retiredRun, released at the next state's load end.
    void RetireRun();
    // The run's ten chapters, not built yet.
    void NewRunChapters();
    void ChangeToNewChapter(int32_t index);
    bool ChangeRoom(Vec pos);
    bool IsMovable(framework::Direction dir) const;
    static bool CheckBounds(Vec pos);
    bool IsNowLastChapter() const;
    int32_t GetNextChapterIndex(int32_t /*gateId*/) const {
        TAMBLE_PATCH(int32_t, "Tamble.Game.GetNextChapterIndex", this);
        return curChapterIndex + 1;
    }
    static void SetPet(int32_t id);
    void UnlockAttrNode(std::shared_ptr<AttrNodeData> data);
    AttrNodeData* GetAttrNodeDataById(int32_t id) const;
    void BuildAtrrNodeDataDic();
    void RecordChangeChapter(int32_t chapterIdx);
    void RecordChangeRoom(int32_t roomId);
    void OnLoaded();

    // Item fragments. Row: a table row with id(), item_type() and unlock_slice_count().
    template <class Row>
    bool IsItemSliceLocked(const Row* row) const;
    template <class Row>
    void AddItemSlice(const Row* row);

    // Owned-hero repair: every free hero of the hero-unlock table is owned.
    void CheckInitChar();
    // The same over the ids of the free heroes, in table order.
    void CheckInitChar(const std::vector<uint32_t>& freeHeroIds);

    // Saves the current record; false when there is none or the write failed.
    static bool Save(const std::string& tag, bool checkTag);
    // The 3-second rule, then stamp and write. True when the file was written
    // or the rule skipped the save; false when the write failed.
    bool DoSave(const std::string& tag, bool checkTag);
    // Saves that were requested and passed the 3-second rule (whether or not
    // the write succeeded): lets callers and tests observe save points.
    int64_t saveCount = 0;

    static const std::string& saveFileFullPath();
    // Overrides the path; none goes back to the persistent folder's file.
    static void SetSaveFileFullPath(std::optional<std::string> path);
    static std::shared_ptr<Game> LoadSaveFile();
    static bool ExistsSaveFile();
    static void DeleteSaveFile();

    static constexpr float kSameTagSaveInterval = 3.0f;
    static constexpr int32_t kFirstRunSeed = 111111;

    // The record of the fragments collected for item `id`, or null.
    ItemSliceData* FindSlice(uint32_t id) const;

private:
    ItemSliceData& FindOrAddSlice(uint32_t id);

    int32_t _gold = 0;
    std::vector<std::pair<int32_t, std::shared_ptr<AttrNodeData>>> attrNodeDataDic;

    static std::shared_ptr<Game> s_current;
    static std::shared_ptr<HeroData> s_curHeroData;
    static std::shared_ptr<PetData> s_curPetData;
};

template <class Row>
bool Game::IsItemSliceLocked(const Row* row) const {
    TAMBLE_PATCH(bool, "Tamble.Game.IsItemSliceLocked", this, row);
    if (!row) return true;
    if (const ItemSliceData* slice = FindSlice(uint32_t(row->id())))
        if (slice->count >= int32_t(row->unlock_slice_count())) return false;
    return int32_t(row->unlock_slice_count()) > 0;
}

template <class Row>
void Game::AddItemSlice(const Row* row) {
    TAMBLE_PATCH(void, "Tamble.Game.AddItemSlice", this, row);
    if (!row) return;
    int32_t type = int32_t(row->item_type());
    if (type < 1003 || type > 1007) return;  // fragment kinds only
    ItemSliceData& slice = FindOrAddSlice(uint32_t(row->id()));
    slice.count += 1;
    if (!slice.bUnlock && slice.count == int32_t(row->unlock_slice_count())) {
        slice.bUnlock = true;
        auto& queue = achievementData->curUnlockItemId;
        uint32_t id = uint32_t(row->id());
        if (std::find(queue.begin(), queue.end(), id) == queue.end()) queue.push_back(id);
    }
}

}  // namespace Tamble
