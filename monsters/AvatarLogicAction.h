#pragma once

#include "engine/bt/Task.h"
#include "framework/gameplay/avatar/AvatarData.h"

namespace Tamble {

// Base of the tree tasks that work on a creature's record: the record of the owner's Avatar, bound when
// the tree loads (null on an object without one).
class AvatarLogicAction : public engine::bt::Action {
public:
    AvatarData* data = nullptr;  // not owned: the record outlives the creature and its tree

    void OnAwake() override;
};

}  // namespace Tamble
