/*
 * Loads, starts and leaves one dungeon room. The first load phase hooks up the hazards and loads
 * the shared sounds, effects and level bundles; the second creates the hero and pet and loads what
 * depends on the room and on the hit configuration. OnAllLoadEnd then shows the HUD, starts the
 * music and schedules the monsters, and OnExit undoes the room. A single process-wide slot carries
 * the end of a hero's death over a switch.
 */
#include "app/state/DungeonState.h"

#include <vector>

#include "app/AudioManager.h"
#include "app/Game.h"
#include "app/GameApp.h"
#include "app/state/GameStateManager.h"
#include "app/state/ShellWindows.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "dungeon/SceneEntityManager.h"
#include "dungeon/SceneManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ResetRegistry.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/Config.h"
#include "framework/core/CoroutineManager.h"
#include "framework/scene/HitConfigLoader.h"
#include "hero/HudLink.h"
#include "monsters/AvatarResource.h"
#include "monsters/HazardAvatars.h"
#include "monsters/HazardData.h"
#include "table.pb.h"

namespace Tamble {

namespace {

constexpr const char* kPreloadFX[] = {
    "FX_buff_hudun",          "FX_juqi_02",   "FX_tanhao",  "FX_Foot_Red", "FX_Monster_boom_Clip01",
    "FX_Monster_boom_Clip02", "FX_Foot_Blue", "FX_zhenguan"};

// One slot for the whole process, so it outlives a room switch. It holds at most one call: a
// second one kept before the next load end replaces the first.
std::function<void()>& PendingDeathEnd() {
    static std::function<void()> pending;
    return pending;
}

// A reset drops the kept call, so a death from before it cannot finish in a room loaded after it.
TAMBLE_REGISTER_RESET("app.state.dungeon", [] { PendingDeathEnd() = nullptr; });

Room* CurrentRoom() {
    const auto& game = Game::current();
    return game ? game->curRoom() : nullptr;
}

bool IsState(const IGameState* state, const char* className) {
    return state && state->StateClassName() == className;
}

// The avatar configuration, once per process.
engine::Routine IE_LoadHitConfig() {
    // The flag lives in the coroutine's frame, which stays suspended here until the callback sets
    // it. The callback ignores its bool, so a failed load ends the wait as well and cannot hang
    // the room.
    bool done = false;
    framework::LoadHitConfig([&done](bool) { done = true; });
    engine::WaitUntil loaded{[&done] { return done; }};
    co_await loaded;
}

}  // namespace

// Runs the call at once only when the current state is a dungeon room and no switch is under way.
// During a switch the old room may still be the current state, which is why the loading flag is
// checked too.
void DungeonState::DeliverDeathEnd(std::function<void()> end) {
    TAMBLE_PATCH(void, "Tamble.DungeonState.DeliverDeathEnd", end);
    if (!end) return;
    GameStateManager* mgr = GameStateManager::Instance();
    if (IsState(mgr->CurState(), "Tamble::DungeonState") && !mgr->IsLoading()) {
        end();
        return;
    }
    PendingDeathEnd() = std::move(end);
}

bool DungeonState::HasPendingDeathEnd() {
    TAMBLE_PATCH(bool, "Tamble.DungeonState.HasPendingDeathEnd");
    return static_cast<bool>(PendingDeathEnd());
}

void DungeonState::SetAIRunning() {
    TAMBLE_PATCH(void, "Tamble.DungeonState.SetAIRunning", this);
    if (Room* room = CurrentRoom()) room->SetAIRunning(true);
}

engine::Routine DungeonState::LoadResOne(ProgressFn pro) {
    TAMBLE_PATCH_CO("Tamble.DungeonState.LoadResOne", this, pro);
    // Each hazard gets its record as it wakes; removing first never doubles the handler.
    TrapAvatar::onAwake.Remove(this, "OnTrapAwake");
    TrapAvatar::onAwake.Add(this, "OnTrapAwake", [](TrapAvatar* t) {
        if (t) t->BindRecord(std::make_unique<TrapData>());
    });
    TouchHurtAvatar::onAwake.Remove(this, "OnTouchHurtAwake");
    TouchHurtAvatar::onAwake.Add(this, "OnTouchHurtAwake", [](TouchHurtAvatar* t) {
        if (t) t->BindRecord(std::make_unique<TouchHurtData>());
    });
    TentacleAvatar::onAwake.Remove(this, "OnTentacleAwake");
    TentacleAvatar::onAwake.Add(this, "OnTentacleAwake", [](TentacleAvatar* t) {
        if (t) t->BindRecord(std::make_unique<TrapData>());
    });
    std::vector<engine::Routine> batch;
    for (const char* sound : {pickUp_item_sound, pickUp_gold_sound, pickUp_chest_sound, DaJian_GeDang_count})
        batch.push_back(AvatarResource::LoadSound_IE(sound));
    // An empty table means the configuration is not there yet; once it has entries, later rooms
    // skip this. It must load in this phase because LoadResTwo walks the same table.
    if (framework::Config::current.hurtFXSound.empty()) batch.push_back(IE_LoadHitConfig());
    for (const char* fx : kPreloadFX) batch.push_back(AvatarResource::LoadFX_IE(fx));
    batch.push_back(SceneManager::LoadAssetBundles());
    engine::Routine all =
        framework::CoroutineManager::DoIEnumerators_IE(std::move(batch), true, nullptr, pro);
    co_await std::move(all);
}

engine::Routine DungeonState::LoadResTwo(ProgressFn pro) {
    TAMBLE_PATCH_CO("Tamble.DungeonState.LoadResTwo", this, pro);
    Room* room = CurrentRoom();
    // Monsters hold still while the room loads; the delayed SetAIRunning call wakes them
    // afterwards.
    if (room) room->SetAIRunning(false);
    Gate::InitGates();
    SceneEntityManager::Instance()->CreateHero(Game::curHeroData());
    if (!GameApp::Instance()->m_HidePet) SceneEntityManager::Instance()->CreatePet();
    if (HeroData* hero = Game::curHeroData()) hero->RefreshSaveItems();
    DungeonWindows::Get().ShowSceneArrow(true);
    std::vector<engine::Routine> batch;
    if (room) batch.push_back(room->OnLevelLoadRes());
    // Effects and sounds named by the hit configuration, known only after the first phase has
    // finished.
    for (const framework::HurtFXSound& pair : framework::Config::current.hurtFXSound) {
        batch.push_back(AvatarResource::LoadFX_IE(pair.fxName));
        batch.push_back(AvatarResource::LoadSound_IE(pair.soundName));
    }
    engine::Routine all =
        framework::CoroutineManager::DoIEnumerators_IE(std::move(batch), true, nullptr, pro);
    co_await std::move(all);
}

void DungeonState::OnAllLoadEnd() {
    TAMBLE_PATCH(void, "Tamble.DungeonState.OnAllLoadEnd", this);
    const auto& game = Game::current();
    Room* room = CurrentRoom();
    const IGameState* last = GameStateManager::Instance()->LastState();
    if (game) {
        // Hero items are set only when a run begins, never between rooms, where the last state is
        // DungeonState. With firstInit false, coming from HomeState at chapter index 1 sets them;
        // the same entry at index 2 does not.
        const bool tutorialStart =
            game->firstInit && IsState(last, "Tamble::StartState") && game->curChapterIndex == 0;
        const bool runStart =
            !game->firstInit && IsState(last, "Tamble::HomeState") && game->curChapterIndex == 1;
        if (tutorialStart || runStart)
            if (HeroData* hero = Game::curHeroData()) hero->SetHeroItems();
    }
    const bool story = room && room->HasStory();
    if (!story) {
        HudLink::ShowDungeonHud();
    }
    // A boss room that has already been passed does not start the level music again.
    const bool passedBoss = room && room->sceneType() == Room::SCENE_TYPE_BOSS && room->passed;
    if (!passedBoss && SceneManager::sTbl_cur) {
        const auto& audio = SceneManager::sTbl_cur->audio();
        AudioManager::Instance()->PlayAudio(audio.bundle(), audio.asset(), true);
    }
    if (room) {
        room->OnLoadEnd();
        room->AfterLoad();
    }
    // With a story the monsters are not scheduled here. The method is invoked by name, so the
    // string must match the one OnExit cancels.
    if (!story) Invoke("SetAIRunning", kAIDelay);
    // The manager still counts as loading at this point, so DeliverDeathEnd would only store the
    // call again; it is run directly instead.
    if (std::function<void()> end = std::move(PendingDeathEnd())) {
        // Moving from a std::function does not guarantee it is left empty. Clearing before the
        // call also preserves anything that the call itself puts in the slot.
        PendingDeathEnd() = nullptr;
        end();
    }
}

void DungeonState::OnExit() {
    TAMBLE_PATCH(void, "Tamble.DungeonState.OnExit", this);
    // A call still pending from this room must not wake the next room's monsters early.
    CancelInvoke("SetAIRunning");
    const IGameState* next = GameStateManager::Instance()->NextState();
    SceneEntityManager::Instance()->Clear(IsState(next, "Tamble::HomeState"));
    ShellWindows::Get().HideAllWindows();
    if (IDungeonHud* hud = HudLink::hud()) hud->SetCanControl(false);
    DungeonWindows::Get().ShowSceneArrow(false);
}

}  // namespace Tamble
