#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dungeon/ItemBreakableData.h"
#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarTypes.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "framework/geometry/Vec.h"
#include "items/ItemData.h"

namespace Table {
class SCENE;
class ITEM;
enum ItemType : int;
}  // namespace Table

namespace framework {
class AvatarBase;
class PlayerStateManager;
}  // namespace framework

namespace Tamble {

class BreakableFragment;
class Chapter;
class MonsterData;

// A lit bomb lying in a room, as the room and the hero record see it; the bomb avatar implements it
// beside its component base, so the room holds it by a checked reference.
class RoomBomb {
public:
    virtual ~RoomBomb() = default;
    virtual framework::AvatarBase* creator() const = 0;
    // Starts or restarts the fuse, unless exploded or held by remote control.
    virtual void BombDelay() = 0;
};

// One cell of a chapter's room grid. The kinds derive from it; the room
// lifecycle (loading, spawning, clearing, gates) comes with the dungeon.
class Room {
public:
    // Values of Table::SceneType.
    enum SceneType : int32_t {
        SCENE_TYPE_INVALID = 0,
        SCENE_TYPE_NORMAL = 1,
        SCENE_TYPE_TREASURE = 2,
        SCENE_TYPE_SHOP = 3,
        SCENE_TYPE_BOSS = 4,
        SCENE_TYPE_CHALLENGE = 5,
        SCENE_TYPE_ROLLING = 6,
        SCENE_TYPE_HIDE = 7,
        SCENE_TYPE_BOSS_CHALLENGE = 8,
        SCENE_TYPE_HOT_WAX = 9,
        SCENE_TYPE_START = 100,
    };

    // For loading: only the defaults, nothing is drawn.
    Room() = default;
    // A room of a chapter being built: draws its scene row from the pool of `kind` (the kind's own
    // scene type, passed in because the kind is not built yet). The kinds set `locked`.
    Room(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter, SceneType kind);

    // Constructs the kind (its scene-row draw), then its random stream (one draw of the chapter
    // stream), registered with the chapter stream. This order is what a seed replays.
    template <class T>
    static std::shared_ptr<T> Create(Vec pos, int32_t roomID, const std::shared_ptr<Chapter>& chapter) {
        TAMBLE_PATCH(std::shared_ptr<T>, "Tamble.Room.Create", pos, roomID, chapter);
        auto room = std::make_shared<T>(pos, roomID, chapter);
        framework::RoomRandom::Create<T>(roomID, nullptr);
        return room;
    }
    virtual ~Room() = default;
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    virtual SceneType sceneType() const = 0;
    // Entering and leaving through Game::ChangeRoom. Leaving adds the visit's
    // stay time to the run statistics.
    virtual void OnEnter() { TAMBLE_PATCH(void, "Tamble.Room.OnEnter", this); }
    virtual void OnExit();
    // The kind's number in the save file.
    virtual int32_t saveSubtype() const = 0;

    // ---- the lifecycle the dungeon state drives, in this order ----
    // The minimap opens expanded on load; false collapses it again 2 seconds later.
    virtual bool showMapOnLoaded() const {
        TAMBLE_PATCH(bool, "Tamble.Room.showMapOnLoaded", this);
        return true;
    }
    // First-visit configuration of the level, from OnLevelLoadRes.
    virtual void LoadLevelConfig() { TAMBLE_PATCH(void, "Tamble.Room.LoadLevelConfig", this); }
    // The room's own load in the second load phase: unlock, gates, stored items, first-visit work.
    virtual engine::Routine OnLevelLoadRes();
    // Records the visit start, marks the room entered and saves.
    virtual void OnLoadEnd();
    virtual void AfterLoad() { TAMBLE_PATCH(void, "Tamble.Room.AfterLoad", this); }
    virtual void OnLevelPassed() { TAMBLE_PATCH(void, "Tamble.Room.OnLevelPassed", this); }
    // Whether a locked room opens (`free`: without paying); the base kind cannot be unlocked.
    virtual bool TryToUnlock(bool /*free*/) {
        TAMBLE_PATCH(bool, "Tamble.Room.TryToUnlock", this);
        return false;
    }
    virtual void PickUpItem() { TAMBLE_PATCH(void, "Tamble.Room.PickUpItem", this); }
    // A room that shows a story first shows the HUD and starts its monsters itself.
    virtual bool HasStory() const {
        TAMBLE_PATCH(bool, "Tamble.Room.HasStory", this);
        return false;
    }

    // A locked shop or treasure room: free, or for one green crystal of the hero (refused without).
    bool UnlockForGreenCrystal(int32_t cause, bool free);

    void ShowGates();
    void HideGates();
    void TryAutoUnlockGates();

    int64_t sceneID() const {
        TAMBLE_PATCH(int64_t, "Tamble.Room.sceneID", this);
        return _sceneID;
    }
    // Stores the key and resolves the row; a key whose row is gone is replaced by a fresh draw of
    // the same chapter, kind and difficulty.
    void set_sceneID(int64_t key);
    // The row `id` of this room's chapter, kind and difficulty.
    void SetTableID(uint32_t id);
    // The design row, or null.
    const Table::SCENE* sTbl() const {
        TAMBLE_PATCH(const Table::SCENE*, "Tamble.Room.sTbl", this);
        return _sTbl;
    }

    std::shared_ptr<Chapter> chapterPtr() const {
        TAMBLE_PATCH(std::shared_ptr<Chapter>, "Tamble.Room.chapterPtr", this);
        return chapter.lock();
    }

    // Drops `count` items of row `id` into the current room: the hero's hooks may change the id and
    // (not for goods) the count, gold never drops in chapter index 0, each pickup finds its spot near
    // `startPos` (exactly there when forced) and flies there from it. `param` goes to the record
    // (a chest's key kind). Null when nothing drops (no room, no row, no pickup for the kind).
    static std::optional<std::vector<std::shared_ptr<ItemData>>> DropItem(int32_t count, uint32_t id,
                                                                          glm::vec3 startPos, bool goods,
                                                                          std::optional<int32_t> param,
                                                                          bool forceStartPos);
    static std::shared_ptr<ItemData> DropItem(uint32_t id, glm::vec3 startPos, bool goods,
                                              std::optional<int32_t> param, bool forceStartPos);
    // The kind's value is the row id (every kind dropped this way has such a row).
    static std::shared_ptr<ItemData> DropItem(Table::ItemType type, glm::vec3 startPos, bool goods,
                                              std::optional<int32_t> param, bool forceStartPos);
    // The same drop into this room, searched from `position`, no parameter.
    std::shared_ptr<ItemData> DropItem(uint32_t id, glm::vec3 position, bool goods);
    // Makes the record of one dropped item here (its stream is registered in the current room stream);
    // a bronze, silver or gold chest draws its key kind on the room stream, also when `param` decides.
    std::shared_ptr<ItemData> CreateItemData(const Table::ITEM& iTbl, glm::vec3 pos,
                                             std::optional<int32_t> param);
    // The pickup component of an item kind; empty when the kind has no pickup and cannot be dropped.
    static std::string PickupComponent(int32_t itemType);
    static constexpr int32_t chestKeyPool[3] = {102, 111, 112};  // green crystal, red heart, gray heart
    // Marks the room cleared; the first time, the run statistics count it (start and normal rooms
    // apart from the others) and, with the room-clean talent, the room's props shatter.
    void SetPassed();

    // Rebuilds the pickup of an existing record in the current room and keeps the record there.
    // With a start the pickup is thrown from it to a free spot near it (the record moves there);
    // without one it lies where the record says. `component` names the pickup component ("ItemSell"
    // for goods); empty takes the component of the item's kind.
    static void ReDropItem(const std::shared_ptr<ItemData>& data,
                           std::optional<glm::vec3> startPos = std::nullopt,
                           const std::string& component = {});
    // Takes a record out of the current room (collected, sold or used up).
    static void RemoveItem(const std::shared_ptr<ItemData>& data);
    // Re-rolls of the items lying here (dice items and cards): each matching record, in list order, is
    // replaced by a drop at its spot, leaves the list and loses its pickup. Consumables redraw on the
    // using item's stream; RollItemByType makes active items of every record of the kind; RollItem
    // redraws by kind the records the predicate accepts (other kinds stay).
    void RollConsumableItem(ItemData& itemData);
    void RollItemByType(int32_t type);
    void RollItem(const std::function<bool(int32_t itemType)>& predicate);
    static constexpr const char* kGoodsComponent = "ItemSell";
    static constexpr int32_t kAttrNodeRoomClean = 103;  // ATTR_NODE_TYPE_ROOM_CLEAN

    // ---- breakable props ----
    // The level's props (gate walls aside): recorded with their streams on the first visit, the ones
    // broken earlier destroyed on later visits; every visit listens to their bursts.
    void RegisterBreakables();
    // A prop burst: its record goes (it stays broken) and its drop is drawn on its own stream.
    void OnBreakableExplode(BreakableFragment* bf);

    // ---- monsters ----
    // Removes the monsters left in the room (their objects go, the list empties). Kinds call it before
    // loading their own.
    virtual engine::Routine LoadMonsters();
    // Loads and places `count` monsters of row `id` as one wake-up group: within 2 units of `pos` when
    // given, else on the level's spawn points drawn by weight. Ends when all of them are placed or failed.
    engine::Routine LoadMonster(uint32_t id, int32_t count, std::optional<glm::vec3> pos = std::nullopt);
    // Weight of a spawn point: the centre is far more likely than the walls.
    static int GetSpawnPosWeight(glm::vec3 pos, glm::vec3 center);
    // Takes one spawn point out of `points` by weight, with the engine random (not a run stream).
    static glm::vec3 DrawSpawnPos(std::vector<glm::vec3>& points, glm::vec3 center);
    // A load that ends while this holds places nothing (a cleared boss room).
    virtual bool RefusesNewMonsters() const {
        TAMBLE_PATCH(bool, "Tamble.Room.RefusesNewMonsters", this);
        return false;
    }
    // Death handler of every counted monster: the last one passes the room.
    void OnMonsterDead(framework::AvatarBase* avatar);
    // State handler of every placed monster: its outline blinks while a heavy skill (damage level 2)
    // runs, as the warning of a heavy attack.
    void OnChangeState(framework::PlayerStateManager* psm, framework::PlayerState state);
    void CheckMonstersAllDead();
    // Switches the behaviour trees of the room's monsters, then the pet's.
    void SetAIRunning(bool v);
    // Starts a monster's tree while the room's AI is off, so it is set up paused.
    void PreEnableBehaviorTree(MonsterData* md);
    // Sum of the design row's monster counts.
    virtual int32_t MonsterCount() const;
    // A boss whose death kills the other monsters of the room.
    virtual bool IsBossDeadKillOtherMonster() const {
        TAMBLE_PATCH(bool, "Tamble.Room.IsBossDeadKillOtherMonster", this);
        return false;
    }
    // Tops the room up to MonsterCount live monsters (the re-roll item). False when nothing was
    // started, so the caller keeps its charge.
    bool RollMonsters();
    // Loads ended with nothing live: the gates come back without passing the room again.
    void OnRollEnded();
    int32_t rollingLoads = 0;  // not saved
    bool rolledAny = false;
    // The last death's spot; the level centre until a monster has died.
    glm::vec3 LastMonsterPos() const;

    std::vector<MonsterData*> enemyDataListCopy() const {
        TAMBLE_PATCH(std::vector<MonsterData*>, "Tamble.Room.enemyDataListCopy", this);
        return enemyDataList;
    }
    int32_t EnemyDataCount() const {
        TAMBLE_PATCH(int32_t, "Tamble.Room.EnemyDataCount", this);
        return static_cast<int32_t>(enemyDataList.size());
    }
    // A chest opening, a machine play or a machine break under way holds the room: doors, portals,
    // teleporting effects and the minimap do not let the hero out until it ends. A holder that is
    // destroyed lets go by itself, so a cut scene never keeps the room shut.
    bool Busy() const;
    void SetBusy(const engine::MonoBehaviour* holder, bool on);
    // Busy() of the current room; false without one.
    static bool CurRoomBusy();

    bool IsGateShowed() const {
        TAMBLE_PATCH(bool, "Tamble.Room.IsGateShowed", this);
        return m_IsGateShowed;
    }

    // Not saved.
    std::vector<MonsterData*> enemyDataList;
    // Bombs lying in the room: the dungeon state adds a bomb when it wakes and takes it out when it
    // explodes; each is a component that implements RoomBomb.
    std::vector<engine::Ref<engine::MonoBehaviour>> bombAvatarList;
    std::vector<engine::Ref<engine::MonoBehaviour>> busyHolders;
    // Raised for every monster set up in the room.
    engine::Event<MonsterData*> onInitMonster;
    bool aiRunning = true;
    int32_t monsterGroupIndex = 0;
    std::vector<glm::vec3> spawnPosList;
    glm::vec3 lastMonsterPos{0.0f};
    bool m_IsGateShowed = false;
    float enterTime = 0.0f;
    uint32_t bossId = 0;

    // Saved.
    Vec pos;
    int32_t roomID = 0;
    // The owning chapter; the chapter owns the room.
    std::weak_ptr<Chapter> chapter;
    int32_t difficulty = 0;
    bool passed = false;
    bool viewable = false;
    bool pre_passed = false;
    std::vector<std::shared_ptr<ItemData>> itemDataList;
    bool entered = false;
    bool locked = false;
    std::vector<std::shared_ptr<ItemBreakableData>> breakableDataList;
    int32_t heroHurtCount = 0;
    std::vector<Vec> blockGateList;
    int32_t hotWaxHurtCount = 0;
    int32_t difficult = 1;  // never read, but saved
    bool bTrigger = false;

private:
    int32_t ChapterNumber() const;
    std::optional<std::vector<std::shared_ptr<ItemData>>> DropInto(int32_t count, uint32_t id,
                                                                   glm::vec3 startPos, bool goods,
                                                                   std::optional<int32_t> param,
                                                                   bool forceStartPos);

    int64_t _sceneID = 0;
    const Table::SCENE* _sTbl = nullptr;
};

}  // namespace Tamble
