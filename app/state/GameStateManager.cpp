/*
 * Carries out a switch between states as a chain of steps spread over several frames. ChangeState
 * stores the target and raises the loading flag, then coroutines show the loading screen, leave
 * the old state, unload its scenes and bundles, load what the new one needs and finally enter it.
 * The old state stays current until IE_DoSwitch. The new state's own load lowers the flag through
 * SetIsLoading, which tells the listeners and fades the picture in. While the flag is up, further
 * switches are refused.
 */
#include "app/state/GameStateManager.h"

#include <algorithm>
#include <exception>

#include "app/AudioManager.h"
#include "app/Game.h"
#include "app/state/ShellWindows.h"
#include "app/state/StateBundles.h"
#include "dungeon/SceneManager.h"
#include "engine/anim/AnimationAssets.h"
#include "engine/anim/AnimationClip.h"
#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/CoroutineManager.h"
#include "hero/HeroData.h"
#include "monsters/TimeManager.h"
#include "tables/OtherTableManagers.h"

namespace Tamble {

using framework::ABMgr;

ILoadingScreen*& LoadingScreen() {
    static ILoadingScreen* screen = nullptr;
    return screen;
}

namespace {

// Keeps the order of first insertion and ignores empty names, so callers can pass table fields
// unchecked.
void AddOnce(std::vector<std::string>& list, const std::string& name) {
    if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// The current hero's HERO_UNLOCK row when it names a model bundle.
const Table::HERO_UNLOCK* HeroModelRow() {
    HeroData* hero = Game::curHeroData();
    if (!hero || hero->heroId == 0) return nullptr;
    const Table::HERO_UNLOCK* row = HeroUnlockTableManager::Instance().TryGetValue(hero->heroId, false);
    if (!row || row->res().bundle().empty()) return nullptr;
    return row;
}

struct ControllerAsset {
    const char* bundle;
    const char* asset;
};
constexpr ControllerAsset kCard{"char/zhujue_card", "zhujue_card@S"};
constexpr ControllerAsset kHeroControllers[3] = {
    {"char/zhujue_jian", "zhujue_jian"},
    {"char/zhujue_fazhang", "zhujue_fazhang"},
    {"char/zhujue_dajian", "zhujue_dajian"},
};

}  // namespace

// Cuts the name at its last underscore and turns every 'l' that remains into 's': "l01_02" gives
// "s01", and "hall_2" gives "hass". A name without an underscore gives an empty string, which the
// caller takes as no companion.
std::string GameStateManager::CompanionSceneName(const std::string& levelName) {
    TAMBLE_PATCH(std::string, "Tamble.GameStateManager.CompanionSceneName", levelName);
    const size_t cut = levelName.rfind('_');
    if (cut == std::string::npos) return {};
    std::string name = levelName.substr(0, cut);
    std::replace(name.begin(), name.end(), 'l', 's');
    return name;
}

bool GameStateManager::IsHomeOrDungeon(const IGameState* state) {
    TAMBLE_PATCH(bool, "Tamble.GameStateManager.IsHomeOrDungeon", state);
    if (!state) return false;
    const std::string name = state->StateClassName();
    return name == "Tamble::HomeState" || name == "Tamble::DungeonState";
}

// Searches by object name, so it answers false when the manager's object does not exist yet.
bool GameStateManager::SwitchInProgress() {
    TAMBLE_PATCH(bool, "Tamble.GameStateManager.SwitchInProgress");
    engine::GameObject* go = engine::GameObject::Find("GameStateManager");
    GameStateManager* mgr = go ? go->GetComponent<GameStateManager>() : nullptr;
    return mgr && mgr->IsLoading();
}

void GameStateManager::ChangeState(IGameState* state) {
    TAMBLE_PATCH(void, "Tamble.GameStateManager.ChangeState", this, state);
    if (IsLoading()) {
        engine::Log::Error("Can't ChangeState To " + (state ? state->TextForm() : std::string("null")) +
                           ". " + (curState ? curState->TextForm() : std::string("null")) + " Is Loading !!");
        return;
    }
    // Must be set before the coroutine starts: the preload list is built from it, and the old
    // state's OnExit reads it to learn where the game is going.
    nextState = state;
    engine::Log::Info("State switch: " + (curState ? curState->TextForm() : std::string("none")) + " -> " +
                      (state ? state->TextForm() : std::string("null")));
    SetIsLoading(true);
    StartCoroutine(IE_BeginChangeState());
}

void GameStateManager::SetIsLoading(bool value) {
    TAMBLE_PATCH(void, "Tamble.GameStateManager.SetIsLoading", this, value);
    // The flag starts out unset, so the first call takes effect whatever its value. Repeating a
    // value does nothing, which keeps onLoadEnd to one call per finished switch.
    if (isLoading && *isLoading == value) return;
    // Stored before the listeners run, so a listener of onLoadEnd may already ask for the next
    // switch.
    isLoading = value;
    if (value) return;
    Step("onLoadEnd");
    engine::Log::Info("State loaded: " + (curState ? curState->TextForm() : std::string("null")));
    onLoadEnd.Invoke(curState.get());
    if (curState) FadeInBegin();
}

engine::Routine GameStateManager::IE_BeginChangeState() {
    TAMBLE_PATCH_CO("Tamble.GameStateManager.IE_BeginChangeState", this);
    Step("ShowLoading");
    if (ILoadingScreen* screen = LoadingScreen()) screen->ShowLoading();
    Step("beforeCleanLastState");
    // Each handler on its own: one that throws must not keep the others from cleaning up.
    for (const auto& handler : beforeCleanLastState.Handlers()) {
        try {
            handler();
        } catch (...) {
        }
    }
    // Leaving the old state waits until the frame that put up the loading screen is over.
    co_await engine::EndOfFrame{};
    StartCoroutine(IE_CleanOldAndPreLoadNew());
}

// Does the slow middle part of a switch. It relies on the scene tables having moved on already:
// sTbl_cur is read as the level to enter and sTbl_last as the one to unload. With no current
// state, as at the first switch, everything about leaving is skipped and only the loading is done.
engine::Routine GameStateManager::IE_CleanOldAndPreLoadNew() {
    TAMBLE_PATCH_CO("Tamble.GameStateManager.IE_CleanOldAndPreLoadNew", this);
    IGameState* next = nextState.get();
    std::vector<std::string> preload = StateBundles::PreLoad(next ? next->StateClassName() : std::string());
    const bool homeOrDungeon = IsHomeOrDungeon(next);
    if (homeOrDungeon && SceneManager::sTbl_cur) {
        const Table::SCENE& row = *SceneManager::sTbl_cur;
        AddOnce(preload, row.audio().bundle());
        if (!row.bundle_name().empty()) {
            AddOnce(preload, row.bundle_name());
            AddOnce(preload, StateBundles::SceneAssetsBundle(row.bundle_name()));
        }
    }
    if (homeOrDungeon)
        if (const Table::HERO_UNLOCK* hero = HeroModelRow()) AddOnce(preload, hero->res().bundle());
    preload_ = preload;

    if (IGameState* cur = curState.get()) {
        Step("OnExit");
        cur->OnExit();
        Step("onStateExit");
        onStateExit.Invoke(cur);

        Step("UnloadScenes");
        // The start state has a fixed scene, while other states use the last level's file and its
        // companion. Each unload is followed by a frame's wait.
        if (cur->StateClassName() == "Tamble::StartState") {
            engine::SceneManager::UnloadScene("kaichang");
            co_await engine::NextFrame{};
        } else if (const Table::SCENE* last = SceneManager::sTbl_last) {
            const std::string& file = last->file_name();
            const std::string companion = CompanionSceneName(file);
            if (companion.empty()) {
                engine::Log::Warn("Level '" + file + "' has no companion scene (no '_' in its name)");
            } else {
                engine::SceneManager::UnloadScene(companion);
                co_await engine::NextFrame{};
            }
            engine::SceneManager::UnloadScene(file);
            co_await engine::NextFrame{};
        }

        Step("TimeScaleAndPurge");
        // A slow motion still running in the old state would otherwise carry on into the new one.
        TimeManager::Instance()->timeScale = 1.f;
        SceneManager::GarbageGOCollection();

        // Going from room to room is a switch from a state to itself, so loaded bundles and cached
        // music are kept for the next room.
        if (cur != next) {
            Step("UnloadBundles");
            AudioManager::Instance()->Stop(true);
            AudioManager::Instance()->ClearCacheBGM();
            // Bundles the next state needs are spared, so they are not unloaded only to be loaded
            // again. The resident ones are added to a copy, which keeps them out of the list to
            // load.
            std::vector<std::string> keep = preload;
            for (const std::string& name : StateBundles::MemoryResident()) AddOnce(keep, name);
            engine::RoutineHandle unload = ABMgr::Instance()->StartCoroutine(ABMgr::IE_UnloadAssetBundles(
                keep, true,
                [](float fraction, int64_t, int64_t) {
                    if (ILoadingScreen* screen = LoadingScreen()) screen->SetBundlePro(fraction, true);
                },
                nullptr));
            co_await unload;
        }

        co_await engine::EndOfFrame{};
        const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
        // At most one sweep per interval, since quick room changes would otherwise pay for it each
        // time.
        if (now - m_LastGCTime >= kGCInterval) {
            Step("CollectGarbage");
            m_LastGCTime = now;
            int released = 0;
            auto& cache = ABMgr::Instance()->m_AssetCache;
            for (auto it = cache.begin(); it != cache.end();) {
                // A count of 1 means the cache is the only owner, so nobody uses the asset. One
                // user beside the cache makes it 2 and the entry stays. Erasing returns the next
                // iterator, so the loop advances only in the other branch.
                if (it->second.use_count() == 1) {
                    it = cache.erase(it);
                    ++released;
                } else {
                    ++it;
                }
            }
            engine::Log::Info("Memory collected at a state switch: " + std::to_string(released) +
                              " unused assets released");
            co_await engine::EndOfFrame{};
        }
    }

    Step("LoadBundles");
    // The callbacks may run in a later frame, so they hold a reference they can test and not a
    // bare pointer; if the manager is gone, the chain stops quietly.
    engine::Ref<GameStateManager> self = this;
    ABMgr::LoadBundles(
        preload,
        [](float fraction, int64_t, int64_t) {
            if (ILoadingScreen* screen = LoadingScreen()) screen->SetBundlePro(fraction, false);
        },
        [self, homeOrDungeon](bool) {
            if (!self) return;
            if (homeOrDungeon) {
                self->LoadController([self] {
                    if (self) self->StartCoroutine(self->IE_DoSwitch());
                });
            } else {
                self->StartCoroutine(self->IE_DoSwitch());
            }
        },
        false);
}

// Last step of the chain. The hero's model is loaded first, so that it is at hand when the state
// creates the hero.
engine::Routine GameStateManager::IE_DoSwitch() {
    TAMBLE_PATCH_CO("Tamble.GameStateManager.IE_DoSwitch", this);
    if (IsHomeOrDungeon(nextState.get())) {
        if (const Table::HERO_UNLOCK* hero = HeroModelRow()) {
            Step("HeroModel");
            engine::Routine load = ABMgr::LoadAssetAsync_IE<engine::Asset>(
                hero->res().bundle(), hero->res().asset(), nullptr, true);
            co_await std::move(load);
        }
    }
    co_await engine::EndOfFrame{};
    Step("OnEnter");
    // Order matters: the old state must be saved before it is overwritten, and both must be set
    // before OnEnter, as the new state asks for LastState. From room to room, both end up as the
    // same object.
    lastState = curState;
    curState = nextState;
    if (IGameState* cur = curState.get()) cur->OnEnter();
}

void GameStateManager::LoadController(std::function<void()> done) {
    TAMBLE_PATCH(void, "Tamble.GameStateManager.LoadController", this, done);
    // One empty slot is enough to load the whole set again; with all four filled, the callback
    // runs at once, in the caller's frame.
    if (controller_card && controller_jian && controller_fazhang && controller_dajian) {
        if (done) done();
        return;
    }
    std::make_shared<framework::CorTask>(IE_LoadController(std::move(done)), true);
}

engine::Routine GameStateManager::IE_LoadController(std::function<void()> done) {
    TAMBLE_PATCH_CO("Tamble.GameStateManager.IE_LoadController", this, done);
    Step("LoadController");
    engine::ControllerPtr loaded;
    // Shared by the four loads, which run one after another, so a single result variable is
    // enough. A missing asset gives a null controller.
    auto keep = [&loaded](std::shared_ptr<engine::AnimatorControllerAsset> asset) {
        loaded = asset ? engine::AnimationAssets::Controller(asset) : nullptr;
    };
    {
        engine::Routine load =
            ABMgr::LoadAssetAsync_IE<engine::AnimatorControllerAsset>(kCard.bundle, kCard.asset, keep, true);
        co_await std::move(load);
        // The card controller has to come first, because OverrideControler takes its clips for the
        // three heroes below.
        controller_card = loaded;
    }
    engine::ControllerPtr* slots[3] = {&controller_jian, &controller_fazhang, &controller_dajian};
    for (int i = 0; i < 3; ++i) {
        // Without this, a load that never reports back would leave the previous hero's controller
        // in this slot.
        loaded = nullptr;
        engine::Routine load = ABMgr::LoadAssetAsync_IE<engine::AnimatorControllerAsset>(
            kHeroControllers[i].bundle, kHeroControllers[i].asset, keep, true);
        co_await std::move(load);
        *slots[i] = loaded;
        OverrideControler(*slots[i]);
    }
    if (done) done();
}

// Wraps the hero's controller so that the card's clips stand in for clips of the same name. The
// match is on "S_" anywhere in the name and is case-sensitive: "S_Run" and "BOSS_Run" are both
// taken, "s_run" is not. The slot must hold the plain controller, as it does straight after
// loading, or wrappers would pile up.
void GameStateManager::OverrideControler(engine::ControllerPtr& slot) {
    TAMBLE_PATCH(void, "Tamble.GameStateManager.OverrideControler", this, slot);
    // A hero whose controller is missing keeps an empty slot: there is nothing to wrap.
    if (!controller_card || !slot) return;
    auto over = std::make_shared<engine::AnimatorOverrideController>(slot);
    for (const engine::ClipPtr& clip : controller_card->animationClips())
        if (clip && clip->name.find("S_") != std::string::npos) over->SetOverride(clip->name, clip);
    slot = over;
}

void GameStateManager::FadeInBegin() {
    TAMBLE_PATCH(void, "Tamble.GameStateManager.FadeInBegin", this);
    std::make_shared<framework::CorTask>(IE_FadeIn(), true);
}

engine::Routine GameStateManager::IE_FadeIn() {
    TAMBLE_PATCH_CO("Tamble.GameStateManager.IE_FadeIn", this);
    // Gives the rest of this frame the chance to start another switch before the flag is checked.
    co_await engine::EndOfFrame{};
    Step("FadeIn");
    // A switch asked for in the frame this one ended has its own loading screen up and fades in at its
    // own end: hiding the screen here would show its unloading and loading.
    if (IsLoading()) co_return;
    ShellWindows::Get().FadeInMainCamera(fadeInTime);
    if (ILoadingScreen* screen = LoadingScreen()) screen->HideLoading();
}

}  // namespace Tamble
