#include "dungeon/RoomNormal.h"

#include "app/Game.h"

namespace Tamble {

engine::Routine RoomNormal::OnLevelLoadRes() {
    engine::Routine base = Room::OnLevelLoadRes();
    co_await std::move(base);
    // Closed until the room is cleared; the monsters of the scene row come with the monster loading.
    if (!passed) HideGates();
}

void RoomNormal::OnLoadEnd() {
    Room::OnLoadEnd();
    if (!passed && enemyDataList.empty()) OnLevelPassed();
}

void RoomNormal::OnLevelPassed() {
    SetPassed();
    ShowGates();
    Game::Save("RoomNormal.OnLevelPassed", false);
}

}  // namespace Tamble
