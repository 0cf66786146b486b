#pragma once

// A new player's first run, booted headless from the built package with a temporary data folder, up to a
// room of the dungeon, for benchmarks that measure frames of the real game. Booted once a process: the
// tables load once, and a boot per measured size would measure nothing more.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/Engine.h"
#include "engine/window/Window.h"
#include "tests/support/GameBoot.h"
#include "ui/GameStateLoadingUGUI.h"
#include "ui/StartWindow.h"

namespace bench_run {

namespace fs = std::filesystem;

template <class F>
bool RunUntil(F done, int limit) {
    return gameboot::RunUntil(done, limit) > 0;
}

using gameboot::Frames;

// In the dungeon, the switch's loading screen gone (it covers the HUD until the fade-in ends).
inline bool InDungeon() {
    Tamble::GameStateManager* m = Tamble::GameStateManager::Instance();
    Tamble::GameStateLoadingUGUI* screen = Tamble::GameStateLoadingUGUI::Instance();
    return !m->IsLoading() && m->CurState() == Tamble::DungeonState::Instance() &&
           !(screen && screen->IsVisible());
}

inline Tamble::Room* CurRoom() {
    return Tamble::Game::current() ? Tamble::Game::current()->curRoom() : nullptr;
}

class FirstRun {
public:
    // Boots and starts the run in its start room; false with `failed` set when a step does not come.
    // In a window (a display is needed) frames are drawn with GL and timed as the player's are.
    bool Start(const std::string& name, bool window = false) {
        if (!gameboot::PackageBuilt()) return Fail("package not built");
        data_ = fs::temp_directory_path() / ("tamble_bench_" + name + "_" + std::to_string(::getpid()));
        gameboot::FreshDataFolder(data_);
        engine::EngineOptions o = gameboot::HeadlessOptions(data_);
        o.headless = !window;
        if (window) {
            o.targetFrameRate = 0;  // as fast as it goes
            engine::InstallWindow();
        }
        booted_ = true;
        if (!gameboot::Boot(o)) return Fail("the engine or its first scene did not start");
        if (!RunUntil(gameboot::AtTitle, 600)) return Fail("the title did not load");
        Tamble::StartWindow::Instance()->NewGame();
        if (!RunUntil(InDungeon, 600)) return Fail("the first room did not load");
        return true;
    }
    // Walks into the first normal neighbour of the start room.
    bool EnterNormalRoom() {
        const auto chapter = CurRoom()->chapterPtr();
        for (framework::Direction d : {framework::Direction::E(), framework::Direction::W(),
                                       framework::Direction::N(), framework::Direction::S()}) {
            const framework::Vec at = Tamble::Game::current()->curPos + d.Offset();
            if (!chapter->roomArray->CheckBounds(at)) continue;
            const auto r = (*chapter->roomArray)[at];
            if (!r || r->sceneType() != Tamble::Room::SCENE_TYPE_NORMAL) continue;
            Tamble::Gate::lastTeleportDir = d;
            if (!Tamble::Game::current()->ChangeRoom(at) || !RunUntil(InDungeon, 600))
                return Fail("the normal room did not load");
            return true;
        }
        return Fail("the start room has no normal neighbour");
    }
    void Stop() {
        if (!booted_) return;
        booted_ = false;
        gameboot::TearDown();
        fs::remove_all(data_);
    }
    bool Fail(std::string why) {
        failed = std::move(why);
        return false;
    }

    std::string failed;

private:
    fs::path data_;
    bool booted_ = false;
};

}  // namespace bench_run
