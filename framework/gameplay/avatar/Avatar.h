#pragma once

#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/avatar/AvatarData.h"

namespace Tamble {

// The creature component whose logic record is an AvatarData (the hero's avatar derives from it).
class Avatar : public framework::AvatarBase {
public:
    AvatarData* logic() const {
        TAMBLE_PATCH(AvatarData*, "Tamble.Avatar.logic", this);
        return logic_;
    }
    // The same record becomes the creature's avatarData.
    void SetLogic(AvatarData* data) {
        TAMBLE_PATCH(void, "Tamble.Avatar.SetLogic", this, data);
        SetAvatarData(data);
        logic_ = data;
    }

private:
    AvatarData* logic_ = nullptr;  // not owned: the run's record outlives the creature
};

}  // namespace Tamble
