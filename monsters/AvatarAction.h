#pragma once

#include "engine/bt/Task.h"
#include "engine/core/Ref.h"
#include "framework/avatar/AvatarBase.h"

namespace Tamble {

// Base of the game's action tasks: the creature that carries the tree, found when the tree loads, and
// the two state tests every movement and skill task makes.
class AvatarAction : public engine::bt::Action {
public:
    engine::Ref<framework::AvatarBase> avatar;

    void OnAwake() override;
    // Hurt, knocked down, getting up or dead (entering the scene is not passive).
    bool InPassiveState() const;
    // Casting a skill or recovering from one.
    bool InActiveState() const;
};

}  // namespace Tamble
