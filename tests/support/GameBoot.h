#pragma once

// The game started from the built package the way the end-to-end tests, the screenshot runners and the
// benchmarks start it: the engine with the game's modules on a data folder of the caller's, the first
// scene, frames up to the title, a new player's first run, a room of a given kind, and the tear-down.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "game/GameSetup.h"
#include "ui/StartWindow.h"

namespace gameboot {

namespace fs = std::filesystem;

// The package the build made beside the executables.
inline fs::path BuiltPackage() {
    return fs::path(TAMBLE_BINARY_DIR) / "package";
}
inline bool PackageBuilt(const fs::path& package = BuiltPackage()) {
    return fs::exists(package / "boot" / "boot_scene.json");
}

// An empty data folder; with `consented` the privacy question counts as answered, as for a returning
// player, so the title takes taps at once.
inline void FreshDataFolder(const fs::path& data, bool consented = true) {
    fs::remove_all(data);
    fs::create_directories(data);
    if (consented) std::ofstream(data / "prefs.json") << R"({"PrivacyState": 1})";
}

// Headless, deterministic frames, no log file: as every test boots.
inline engine::EngineOptions HeadlessOptions(const fs::path& data, const fs::path& package = BuiltPackage(),
                                             bool dev = false) {
    engine::EngineOptions o;
    o.headless = true;
    o.logToFile = false;
    o.dev = dev;
    o.dataDir = data.string();
    o.packageDir = package.string();
    return o;
}

// The engine started with the game's modules and types and the first scene made; no frame has run yet.
// `engineStarted` runs once the engine is up, before the game installs itself (what must count from the
// game's first object on). False when the engine does not start or the first scene is missing.
inline bool Boot(const engine::EngineOptions& options, const std::function<void()>& engineStarted = {}) {
    if (!engine::Engine::Instance().Init(options)) return false;
    if (engineStarted) engineStarted();
    Tamble::InstallGame(options);
    return Tamble::CreateBootScene();
}

// Back to no engine: what the boot made is gone, and the next boot starts clean.
inline void TearDown() {
    engine::Engine::Instance().Shutdown();
    engine::Engine::Instance().Reset();
    engine::Input::Reset();
}

inline void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
}

// Frames until `done`: the number of frames it took, or -1 after `limit` frames. A positive
// `wallSeconds` also ends the wait (a windowed run's clock is real time, and a runner must end).
template <class F>
int RunUntil(F&& done, int limit, double wallSeconds = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    for (int i = 1; i <= limit; ++i) {
        if (wallSeconds > 0 && std::chrono::steady_clock::now() >= end) return -1;
        engine::Engine::Instance().RunFrame();
        if (done()) return i;
    }
    return -1;
}

inline bool Idle() {
    return !Tamble::GameStateManager::Instance()->IsLoading();
}
inline bool AtTitle() {
    return Idle() && Tamble::GameStateManager::Instance()->CurState() == Tamble::StartState::Instance();
}
inline bool InDungeon() {
    return Idle() && Tamble::GameStateManager::Instance()->CurState() == Tamble::DungeonState::Instance();
}

// Boot and frames until the title has loaded: the frames that took, or -1.
inline int BootToTitle(const engine::EngineOptions& options, int limit = 600, double wallSeconds = 0) {
    if (!Boot(options)) return -1;
    return RunUntil(AtTitle, limit, wallSeconds);
}

// A new player's first run from the title, started as the start button starts it (the story skipped),
// up to its first room: the frames that took, or -1. `beforeLoad` may change the floor first.
inline int StartFirstRun(int limit = 600, const std::function<void()>& beforeLoad = {}, double wallSeconds = 0) {
    Tamble::StartWindow::Instance()->NewGame();
    if (beforeLoad) beforeLoad();
    return RunUntil(InDungeon, limit, wallSeconds);
}

// The first room of `kind` on the current chapter's grid, row by row; null when it has none.
inline std::shared_ptr<Tamble::Room> FirstRoomOfKind(Tamble::Room::SceneType kind) {
    Tamble::Chapter* chapter = Tamble::Game::current() ? Tamble::Game::current()->curChapter() : nullptr;
    if (!chapter || !chapter->roomArray) return nullptr;
    for (int y = 0; y < chapter->roomArray->Height(); ++y)
        for (int x = 0; x < chapter->roomArray->Width(); ++x)
            if (auto r = (*chapter->roomArray)[Tamble::Vec(x, y)]; r && r->sceneType() == kind) return r;
    return nullptr;
}

// The first room of `kind` unlocked and entered, up to its loaded scene: the room, or null when the
// floor has none or it did not load.
inline std::shared_ptr<Tamble::Room> EnterRoomOfKind(Tamble::Room::SceneType kind, int limit = 600,
                                                     double wallSeconds = 0) {
    std::shared_ptr<Tamble::Room> room = FirstRoomOfKind(kind);
    if (!room) return nullptr;
    room->TryToUnlock(true);
    if (!Tamble::Game::current()->ChangeRoom(room->pos)) return nullptr;
    return RunUntil(InDungeon, limit, wallSeconds) > 0 ? room : nullptr;
}

}  // namespace gameboot
