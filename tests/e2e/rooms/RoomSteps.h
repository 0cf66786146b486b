#pragma once

// Steps of the room walks: the current room, the hero, and going through a door once it shows.
#include <gtest/gtest.h>

#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "tests/e2e/walk/WalkFixture.h"

namespace walk {

inline Room* CurRoom() {
    return Game::current() ? Game::current()->curRoom() : nullptr;
}

inline framework::AvatarBase* MainAvatar() {
    return framework::AvatarBase::mainAvatar.get();
}

inline bool Shown() {
    return !GameStateManager::Instance()->IsLoading() &&
           GameStateManager::Instance()->CurState() == DungeonState::Instance();
}

// The first neighbour of the current room that is a normal room.
inline framework::Direction NormalNeighbour() {
    const auto chapter = CurRoom()->chapterPtr();
    for (framework::Direction d : {framework::Direction::E(), framework::Direction::W(),
                                   framework::Direction::N(), framework::Direction::S()}) {
        const Vec at = Game::current()->curPos + d.Offset();
        if (!chapter->roomArray->CheckBounds(at)) continue;
        const auto room = (*chapter->roomArray)[at];
        if (room && room->sceneType() == Room::SCENE_TYPE_NORMAL) return d;
    }
    return framework::Direction::None();
}

inline void Enter(framework::Direction dir) {
    Gate::lastTeleportDir = dir;
    ASSERT_TRUE(Game::current()->ChangeRoom(Game::current()->curPos + dir.Offset()));
    ASSERT_GT(WalkFixture::RunUntil(Shown, 600), 0);
}

// Doors of the current room whose open portal shows.
inline int OpenDoors() {
    int open = 0;
    for (const auto& go : framework::Level::Instance->gateList)
        if (Gate* gate = go ? go->GetComponent<Gate>() : nullptr)
            if (gate->GateOpening && gate->GateOpening->activeInHierarchy()) ++open;
    return open;
}

}  // namespace walk
