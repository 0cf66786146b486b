#pragma once

#include <memory>

#include "framework/avatar/AvatarTypes.h"

namespace framework {

class PlayerStateManager;

// The base of the state objects of one machine.
class ActionState {
public:
    explicit ActionState(PlayerStateManager* machine) : psm(machine) {}
    virtual ~ActionState() = default;
    virtual void OnEnter() = 0;
    virtual void OnStep() = 0;
    virtual void OnExit() = 0;
    virtual void OnLateStep() {}
    virtual void OnMachine(PlayerStateManager* /*machine*/) {}
    // A reaction to a hit: requests cannot break it, only the state's own course and new hits.
    virtual bool passive() const = 0;
    // A one-shot action: the machine leaves it when its animation has played once.
    virtual bool playsOnce() const = 0;

protected:
    PlayerStateManager* psm;
};

std::unique_ptr<ActionState> MakeActionState(PlayerState s, PlayerStateManager* machine);

}  // namespace framework
