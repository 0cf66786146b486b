#pragma once

// What the HUD's sources share: the hero's creature and its state machine, and the application state.
#include "app/state/GameStateManager.h"
#include "engine/core/GameObject.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"

namespace Tamble {

inline framework::AvatarBase* HudHero() {
    return framework::AvatarBase::mainAvatar.get();
}

inline framework::PlayerStateManager* HudHeroPsm() {
    framework::AvatarBase* hero = HudHero();
    return hero ? hero->PsmNoAdd() : nullptr;
}

// The state manager when it exists (never creates one).
inline GameStateManager* HudStateManager() {
    engine::GameObject* go = engine::GameObject::Find("GameStateManager");
    return go ? go->GetComponent<GameStateManager>() : nullptr;
}

inline bool HudInDungeonState() {
    GameStateManager* m = HudStateManager();
    IGameState* s = m ? m->CurState() : nullptr;
    return s && s->StateClassName() == "Tamble::DungeonState";
}

}  // namespace Tamble
