/*
 * Picks the window that ends a chapter once loading is over, and on leaving clears the scene's
 * entities and hides every shell window.
 */
#include "app/state/ChangeChapterState.h"

#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "app/state/ShellWindows.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/SceneEntityManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

void ChangeChapterState::OnAllLoadEnd() {
    TAMBLE_PATCH(void, "Tamble.ChangeChapterState.OnAllLoadEnd", this);
    const auto& game = Game::current();
    if (game && game->IsNowLastChapter()) {
        DungeonWindows::Get().ShowPass(enterGateId);
    } else {
        DungeonWindows::Get().ShowChapterChange(enterGateId);
    }
}

void ChangeChapterState::OnExit() {
    TAMBLE_PATCH(void, "Tamble.ChangeChapterState.OnExit", this);
    const IGameState* next = GameStateManager::Instance()->NextState();
    // The flag is true only on the way home. ChangeState stores the next state before OnExit runs,
    // so it can be read here.
    SceneEntityManager::Instance()->Clear(next && next->StateClassName() == "Tamble::HomeState");
    ShellWindows::Get().HideAllWindows();
}

}  // namespace Tamble
