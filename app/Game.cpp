/*
 * Keeps the record of one player's game: it builds a run's chapters, moves the hero between
 * chapters and rooms, and saves along the way. Reset puts a new run together; ChangeToNewChapter
 * then picks a chapter and its random stream and enters the start room through ChangeRoom, which
 * switches the scene and saves. OnLoaded joins the same path at the stored room. The static hero
 * and pet pointers mirror members of the record, so code that replaces a member must update its
 * pointer too. Save works on the current game, so a record has to be made current before its run
 * starts.
 */
#include "app/Game.h"

#include <algorithm>
#include <array>

#include "app/Analytics.h"
#include "app/save/SaveCodec.h"
#include "app/save/SaveFile.h"
#include "app/services/SDKMgr.h"
#include "app/state/GameStateManager.h"
#include "app/state/HomeWindows.h"
#include "dungeon/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/ResetRegistry.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "hero/HudLink.h"
#include "tables/OtherTableManagers.h"

namespace Tamble {

std::shared_ptr<Game> Game::s_current;
std::shared_ptr<HeroData> Game::s_curHeroData;
std::shared_ptr<PetData> Game::s_curPetData;
std::string Game::applicationVersion = "1.0.0";
bool Game::deleteOtherVersionSave = false;

namespace {
// An empty slot means no path has been chosen yet; saveFileFullPath fills it on first use. As a
// function-local static it exists before its first use, even during static initialisation.
std::optional<std::string>& SavePathSlot() {
    static std::optional<std::string> path;
    return path;
}
// The path is taken from the data folder of the boot that first saves: the next boot may have another.
TAMBLE_REGISTER_RESET("app.savePath", [] { SavePathSlot().reset(); });

// The position in the table is the chapter index: entry 6, {18, 2}, makes chapter 6 with 18 rooms
// at difficulty 2.
struct ChapterSpec {
    int32_t roomCount, difficulty;
};
// Target room count and difficulty of chapters 0..9 of every run.
constexpr std::array<ChapterSpec, 10> kChapters{
    {{6, 0}, {10, 0}, {10, 0}, {11, 0}, {11, 0}, {8, 1}, {18, 2}, {20, 3}, {10, 4}, {10, 5}}};
}  // namespace

// The achievement record exists from construction on, because Init and FindOrAddSlice use it
// without a null test. Hero and chapters come later, from Reset or a loaded file.
Game::Game()
    : saveTime(save::MinDateTime()),
      gameLogicVersion(std::string()),
      achievementData(std::make_shared<AchievementData>()) {
    TAMBLE_PATCH_CTOR("Tamble.Game.Game", this);
}

// Returns the static slot itself, not a copy: a reference kept across SetCurrent shows the new
// game, so a caller that needs the old one must copy the pointer.
const std::shared_ptr<Game>& Game::current() {
    TAMBLE_PATCH(const std::shared_ptr<Game>&, "Tamble.Game.current");
    return s_current;
}
// Replaces the game only. The hero and pet pointers follow in Reset, OnLoaded or SetPet.
void Game::SetCurrent(std::shared_ptr<Game> game) {
    TAMBLE_PATCH(void, "Tamble.Game.SetCurrent", game);
    s_current = std::move(game);
}

// The new amount is stored before anyone is told, so listeners read the new value. Setting 20 over
// 20 updates neither the HUD nor the listeners.
void Game::set_gold(int32_t v) {
    TAMBLE_PATCH(void, "Tamble.Game.set_gold", this, v);
    int32_t old = _gold;
    _gold = v;
    if (v == old) return;
    HudLink::SetGoldText(v);
    onGoldChange.Invoke();
}

// Null while no chapter is entered (index -1 after NewRunChapters) or when the index lies past the
// list, so callers must test the result.
Chapter* Game::curChapter() const {
    TAMBLE_PATCH(Chapter*, "Tamble.Game.curChapter", this);
    if (curChapterIndex < 0 || curChapterIndex >= int32_t(chapterList.size())) return nullptr;
    return chapterList[size_t(curChapterIndex)].get();
}

// Null without a chapter or grid, when curPos lies outside the grid, and for a grid cell that
// holds no room.
Room* Game::curRoom() const {
    TAMBLE_PATCH(Room*, "Tamble.Game.curRoom", this);
    Chapter* c = curChapter();
    if (!c || !c->roomArray) return nullptr;
    if (!c->roomArray->CheckBounds(curPos)) return nullptr;
    return (*c->roomArray)[curPos].get();
}

void Game::Init() {
    TAMBLE_PATCH(void, "Tamble.Game.Init", this);
    set_gold(20);
    achievementData->Init();
}

// Takes the ids from the unlock table: only rows that are both free and of hero type count, so a
// free row of another type is not given out here.
void Game::CheckInitChar() {
    TAMBLE_PATCH(void, "Tamble.Game.CheckInitChar", this);
    std::vector<uint32_t> ids;
    for (const auto& [id, row] : HeroUnlockTableManager::Instance())
        if (row->unlock_type() == Table::HERO_UNLOCK_TYPE_FREE && row->type() == Table::HERO_TYPE_HERO)
            ids.push_back(row->id());
    CheckInitChar(ids);
}

// Can be run again on the same record: heroes already owned keep their entry and level. With hero
// 1 owned and the list {1, 2, 2}, hero 2 is added once at level 0, since the second 2 finds the
// entry just made.
void Game::CheckInitChar(const std::vector<uint32_t>& freeHeroIds) {
    TAMBLE_PATCH(void, "Tamble.Game.CheckInitChar", this, freeHeroIds);
    for (uint32_t id : freeHeroIds) {
        bool owned = std::any_of(charLevelDataList.begin(), charLevelDataList.end(),
                                 [&](const auto& c) { return c && c->id == id; });
        if (!owned) charLevelDataList.push_back(std::make_shared<CharLevelData>(id));
    }
}

void Game::Reset(bool first, bool needShowPlayData) {
    TAMBLE_PATCH(void, "Tamble.Game.Reset", this, first, needShowPlayData);
    // The result window keeps the finished run's statistics; the fresh record below is the next run's.
    const bool resultShown = needShowPlayData && HomeWindows::Get().ShowPlayData(playDataStatistics);
    // Must come before the members below are replaced, or the old hero, pet and chapters could be
    // freed while the old scene still runs.
    RetireRun();
    firstInit = first;
    uint32_t heroId = 0;
    if (heroData) {
        heroId = heroData->heroId;
        // The avatar lives until the switch home clears it; it must not keep calling the record dropped here.
        if (framework::AvatarBase* avatar = framework::AvatarBase::mainAvatar.get())
            if (avatar->avatarData() == heroData.get()) avatar->SetAvatarData(nullptr);
        heroData->Dispose();
        heroData.reset();
    }
    heroData = std::make_shared<HeroData>();
    // Set before Init, so code reached from there that asks for the current hero finds the new
    // one.
    s_curHeroData = heroData;
    heroData->Init(heroId, *this);
    playDataStatistics = std::make_shared<PlayDataStatistics>();
    NewRunChapters();
    // The chosen pet id outlives the run, so a fresh PetData is made from it for the next one.
    if (curPetID != 0) {
        petData = std::make_shared<PetData>(curPetID);
        s_curPetData = petData;
    }
    // The fixed seed gives every first run the same random stream. A later reset leaves gameRandom
    // untouched here.
    if (first) {
        gameRandom = std::make_shared<framework::GameRandom>(kFirstRunSeed);
        Save("Game.Reset", true);
        ChangeToNewChapter(0);
    } else {
        Save("Game.Reset", true);
        // With the result window, its close goes home; the first run goes straight into chapter 0.
        if (!resultShown) SceneManager::Home();
    }
}

// Holds shared references to the old run's objects until the next state load has ended, then lets
// them go.
void Game::RetireRun() {
    TAMBLE_PATCH(void, "Tamble.Game.RetireRun", this);
    if (heroData) retiredRun.push_back(heroData);
    if (petData) retiredRun.push_back(petData);
    for (const auto& c : chapterList)
        if (c) retiredRun.push_back(c);
    if (!engine::GameObject::Find("GameStateManager")) return;
    // Only the address matters, as the key of the registration. It is the same for all records, so
    // the Remove before the Add leaves a single handler even when two runs are retired before one
    // load ends.
    static const int kOwner = 0;
    GameStateManager::OnLoadEnd& loaded = GameStateManager::Instance()->onLoadEnd;
    loaded.Remove(&kOwner, "ReleaseRetiredRun");
    // Runs once, as it removes itself first. It looks up the current game instead of capturing
    // this record, which may be gone by then.
    loaded.Add(&kOwner, "ReleaseRetiredRun", [&loaded](IGameState*) {
        loaded.Remove(&kOwner, "ReleaseRetiredRun");
        if (const auto& game = Game::current()) game->retiredRun.clear();
    });
}

// Creates the chapters without building their rooms; ChangeToNewChapter does that on entry. Index
// -1 keeps curChapter() null until then.
void Game::NewRunChapters() {
    TAMBLE_PATCH(void, "Tamble.Game.NewRunChapters", this);
    std::vector<std::shared_ptr<Chapter>> chapters;
    for (size_t i = 0; i < kChapters.size(); ++i)
        chapters.push_back(
            std::make_shared<Chapter>(kChapters[i].roomCount, int32_t(i), kChapters[i].difficulty));
    chapterList = std::move(chapters);
    curChapterIndex = -1;
}

// The first playthrough ends with chapter 6, later ones with chapter 7.
bool Game::IsNowLastChapter() const {
    TAMBLE_PATCH(bool, "Tamble.Game.IsNowLastChapter", this);
    return curChapterIndex == (passGameCount == 0 ? 6 : 7);
}

// The first test looks at the chapter being left, not at the index asked for. In chapter 6 with
// passGameCount 0, a call with 7 raises the count to 1, reports the pass and sends the hero home;
// chapter 7 is not entered. A negative index goes home without counting a pass.
void Game::ChangeToNewChapter(int32_t index) {
    TAMBLE_PATCH(void, "Tamble.Game.ChangeToNewChapter", this, index);
    if (IsNowLastChapter()) {
        passGameCount += 1;
        if (SDKMgr* sdk = SDKMgr::Existing()) sdk->QNData_Event(SDKMgr::EventType::pass, nullptr);
        Analytics::CustomEvent("GamePassed", {{"GamePassCount", std::to_string(passGameCount)},
                                              {"GameTryCount", std::to_string(tryCount)},
                                              {"GameFailedCount", std::to_string(failedCount)},
                                              {"Time", Analytics::NowText()}});
        if (HeroData* h = curHeroData()) h->GoHome(false);
        return;
    }
    if (index < 0) {
        if (HeroData* h = curHeroData()) h->GoHome(false);
        return;
    }
    curChapterIndex = index;
    RecordChangeChapter(index);
    // A try counts from reaching chapter 1, so a run that ends in chapter 0 does not raise
    // tryCount.
    if (index == 1) {
        if (HeroData* h = curHeroData()) h->RefreshAttr();
        if (SDKMgr* sdk = SDKMgr::Existing()) sdk->QNData_Event(SDKMgr::EventType::enter_chapter_1, nullptr);
        tryCount += 1;
    }
    // The chapter's stream; missing chapter streams are made in index order.
    ChapterRandom* stream =
        framework::GameRandom::current ? framework::GameRandom::current->AddChild(index) : nullptr;
    // Selected before the first room is entered, because ChangeRoom takes the room's stream from
    // it. A null stream clears the selection of the previous chapter.
    ChapterRandom::current = stream;
    if (SDKMgr* sdk = SDKMgr::Existing()) sdk->Analytics_MissionBegin("Chapter_" + std::to_string(index));
    Analytics::CustomEvent("ChangeChapter",
                           {{"ChapterIndex", std::to_string(index)}, {"Time", Analytics::NowText()}});
    Chapter* c = curChapter();
    if (c && stream) {
        if (stream->hasMap())
            c->ResetTutorialMap();
        else
            c->ResetRooms();
    } else {
        engine::Log::Error("Game.ChangeToNewChapter: chapter " + std::to_string(index) +
                           (c ? " has no random stream" : " is not part of the run") + "; nothing is built");
    }
    // Listeners of onChangeChapter are called after the start room has been tried, and also when
    // no room could be built.
    if (c && c->startRoom()) ChangeRoom(c->startRoom()->pos);
    onChangeChapter.Invoke();
}

bool Game::CheckBounds(Vec pos) {
    TAMBLE_PATCH(bool, "Tamble.Game.CheckBounds", pos);
    const auto& g = current();
    if (!g) return false;
    Chapter* c = g->curChapter();
    return c && c->roomArray && c->roomArray->CheckBounds(pos);
}

// Looks at the neighbouring cell only. True guarantees that the cell is inside the grid and holds
// a room, which ChangeRoom relies on when it marks neighbours viewable.
bool Game::IsMovable(framework::Direction dir) const {
    TAMBLE_PATCH(bool, "Tamble.Game.IsMovable", this, dir);
    Chapter* c = curChapter();
    if (!c || !c->roomArray) return false;
    Vec p = curPos + dir;
    if (!c->roomArray->CheckBounds(p)) return false;
    const auto& room = (*c->roomArray)[p];
    // A room can be walked into when it has a scene row.
    return room && room->sceneID() != 0;
}

// Returns false with curPos unchanged when a state switch is running, the cell is outside the grid
// or empty, or the room's scene type is invalid.
bool Game::ChangeRoom(Vec pos) {
    TAMBLE_PATCH(bool, "Tamble.Game.ChangeRoom", this, pos);
    // During a state switch the room shown cannot change, so the record must not move either.
    if (GameStateManager::SwitchInProgress()) return false;
    Chapter* c = curChapter();
    if (!c || !c->roomArray || !c->roomArray->CheckBounds(pos)) return false;
    std::shared_ptr<Room> room = (*c->roomArray)[pos];
    if (!room) return false;
    framework::RoomRandom::current =
        ChapterRandom::current ? ChapterRandom::current->GetRoomRandom(room->roomID) : nullptr;
    // The stream stays selected even when the room is refused.
    if (room->sceneType() == Room::SCENE_TYPE_INVALID) return false;
    // The old room is left before curPos moves, since curRoom() finds it through curPos.
    if (Room* old = curRoom()) old->OnExit();
    curPos = pos;
    room->viewable = true;
    room->OnEnter();
    // Goes north, then a quarter turn at a time until north comes round again. The end test sits
    // at the bottom because the start value is also the stop value. It needs the new curPos, from
    // which IsMovable counts.
    for (framework::Direction d = framework::Direction::N();;) {
        if (IsMovable(d)) (*c->roomArray)[curPos + d]->viewable = true;
        d = d.RotateRight90();
        if (d == framework::Direction::N()) break;
    }
    RecordChangeRoom(room->roomID);
    onChangeRoom.Invoke();
    SceneManager::ChangeScene(room->sTbl());
    // Saved last, so the new position, the revealed rooms and the route text are already in the
    // record.
    Save("Game.ChangeRoom", true);
    return true;
}

void Game::SetPet(int32_t id) {
    TAMBLE_PATCH(void, "Tamble.Game.SetPet", id);
    const auto& g = current();
    if (!g) return;
    g->curPetID = id;
    g->petData = std::make_shared<PetData>(id);
    s_curPetData = g->petData;
}

// The list keeps every unlock, the dictionary only the latest per type. Unlocking type 3 at level
// 1 and then at level 2 leaves two list entries, while GetAttrNodeDataById(3) returns the level 2
// node.
void Game::UnlockAttrNode(std::shared_ptr<AttrNodeData> data) {
    TAMBLE_PATCH(void, "Tamble.Game.UnlockAttrNode", this, data);
    if (!data) return;
    attrNodeDataList.push_back(data);
    int32_t type = data->id;
    for (auto& [t, node] : attrNodeDataDic)
        if (t == type) {
            node = std::move(data);
            return;
        }
    attrNodeDataDic.emplace_back(type, std::move(data));
}

AttrNodeData* Game::GetAttrNodeDataById(int32_t id) const {
    TAMBLE_PATCH(AttrNodeData*, "Tamble.Game.GetAttrNodeDataById", this, id);
    for (const auto& [t, node] : attrNodeDataDic)
        if (t == id) return node.get();
    return nullptr;
}

// Rebuilds the lookup from the list after a load. Each node's table row is fetched again because
// the pointer to it is not saved.
void Game::BuildAtrrNodeDataDic() {
    TAMBLE_PATCH(void, "Tamble.Game.BuildAtrrNodeDataDic", this);
    attrNodeDataDic.clear();
    for (const auto& node : attrNodeDataList) {
        if (!node) continue;
        node->RefreshLevTable();
        bool replaced = false;
        for (auto& [t, n] : attrNodeDataDic)
            if (t == node->id) {
                n = node;  // a node type listed twice: the later one wins
                replaced = true;
            }
        if (!replaced) attrNodeDataDic.emplace_back(node->id, node);
    }
}

// Writes the route as text, "|" before a chapter and "&" before a room: chapter 0 with rooms 3 and
// 5, then chapter 1 with room 0, gives "0&3&5|1&0". Recording stops once tryCount passes 1. As
// ChangeToNewChapter records the chapter before it raises the count, the second entry into chapter
// 1 is still written, but its rooms are not.
void Game::RecordChangeChapter(int32_t chapterIdx) {
    TAMBLE_PATCH(void, "Tamble.Game.RecordChangeChapter", this, chapterIdx);
    if (tryCount > 1) return;
    if (!chapterRoomChangeRecord.empty()) chapterRoomChangeRecord += "|";
    chapterRoomChangeRecord += std::to_string(chapterIdx);
}

void Game::RecordChangeRoom(int32_t roomId) {
    TAMBLE_PATCH(void, "Tamble.Game.RecordChangeRoom", this, roomId);
    if (tryCount > 1) return;
    if (!chapterRoomChangeRecord.empty()) chapterRoomChangeRecord += "&";
    chapterRoomChangeRecord += std::to_string(roomId);
}

// Picks up a loaded record in one of three ways: a dead hero goes home, a hero with a valid room
// enters it again, and anything else starts a new run without the result window.
void Game::OnLoaded() {
    TAMBLE_PATCH(void, "Tamble.Game.OnLoaded", this);
    BuildAtrrNodeDataDic();
    s_curHeroData = heroData;
    s_curPetData = petData;
    if (!playDataStatistics) playDataStatistics = std::make_shared<PlayDataStatistics>();
    // Has to happen before ChangeRoom below, which draws the room's stream from the selected
    // chapter stream.
    if (gameRandom) {
        gameRandom->Reset();
        ChapterRandom::current = gameRandom->GetChapterRandom(curChapterIndex);
    }
    if (heroData) {
        heroData->OnLoaded();
        if (heroData->dead) {
            heroData->GoHome(false);
            return;
        }
        if (Room* room = curRoom()) {
            RecordChangeChapter(curChapterIndex);
            ChangeRoom(room->pos);
            return;
        }
    }
    Reset(false, false);
}

ItemSliceData* Game::FindSlice(uint32_t id) const {
    TAMBLE_PATCH(ItemSliceData*, "Tamble.Game.FindSlice", this, id);
    if (!achievementData) return nullptr;
    for (const auto& s : achievementData->itemSliceDataList)
        if (s && s->id == id) return s.get();
    return nullptr;
}

// The reference stays good when the list grows, because the list holds shared pointers and the
// slice itself does not move.
ItemSliceData& Game::FindOrAddSlice(uint32_t id) {
    TAMBLE_PATCH(ItemSliceData&, "Tamble.Game.FindOrAddSlice", this, id);
    if (ItemSliceData* s = FindSlice(id)) return *s;
    auto slice = std::make_shared<ItemSliceData>();
    slice->id = id;
    achievementData->itemSliceDataList.push_back(slice);
    return *slice;
}

bool Game::Save(const std::string& tag, bool checkTag) {
    TAMBLE_PATCH(bool, "Tamble.Game.Save", tag, checkTag);
    const auto& g = current();
    if (!g) return false;
    return g->DoSave(tag, checkTag);
}

// True means the save was queued or skipped as a recent repeat of the same tag, not that a file
// has been written. Only the last tag is remembered, so a save with another tag in between lets
// the first tag through again.
bool Game::DoSave(const std::string& tag, bool checkTag) {
    TAMBLE_PATCH(bool, "Tamble.Game.DoSave", this, tag, checkTag);
    if (saveDropped) return false;
    float now = engine::Time::realtimeSinceStartup();
    if (checkTag && tag == lastSaveTag && now - lastSaveTime < kSameTagSaveInterval) return true;
    const engine::DateTime previousSaveTime = saveTime;
    // Version, time and count are stamped before queueing, because the record is handed over as it
    // stands.
    gameLogicVersion = applicationVersion;
    saveTime = engine::Time::Now();
    ++saveCount;
    if (!save::QueueSaveFile(saveFileFullPath(), *this)) {
        // Nothing was written: the next save with this tag must not be skipped as done.
        saveTime = previousSaveTime;
        return false;
    }
    lastSaveTag = tag;
    lastSaveTime = now;
    // The file is written off the frame; a write that fails is logged at the end of a frame, and the
    // next save with its tag is then made instead of being skipped. Hooks go with an engine reset, so
    // every save sets it again (under one key).
    engine::Engine::Instance().AddHook(engine::FramePhase::EndOfFrame, "app.saveWrites", [] {
        // Clearing the tag makes the next comparison in DoSave fail, so the interval cannot hold
        // back the retry.
        if (save::ReportSaveWrites())
            if (const auto& g = current()) g->lastSaveTag.clear();
    });
    return true;
}

const std::string& Game::saveFileFullPath() {
    TAMBLE_PATCH(const std::string&, "Tamble.Game.saveFileFullPath");
    auto& slot = SavePathSlot();
    // Appended as is: the path holds a doubled separator before the name.
    if (!slot) slot = engine::Paths::PersistentDir() + "//TambleSave.save";
    return *slot;
}

// An empty value drops the chosen path, and the next use builds the default from the data folder
// again.
void Game::SetSaveFileFullPath(std::optional<std::string> path) {
    TAMBLE_PATCH(void, "Tamble.Game.SetSaveFileFullPath", path);
    SavePathSlot() = std::move(path);
}

// Loading, the existence check and deletion use the same path as saving, so SetSaveFileFullPath
// redirects them all together.
std::shared_ptr<Game> Game::LoadSaveFile() {
    TAMBLE_PATCH(std::shared_ptr<Game>, "Tamble.Game.LoadSaveFile");
    return save::LoadSaveFile(saveFileFullPath());
}

bool Game::ExistsSaveFile() {
    TAMBLE_PATCH(bool, "Tamble.Game.ExistsSaveFile");
    return save::SaveFileExists(saveFileFullPath());
}

void Game::DeleteSaveFile() {
    TAMBLE_PATCH(void, "Tamble.Game.DeleteSaveFile");
    save::DeleteSaveFile(saveFileFullPath());
}

}  // namespace Tamble
