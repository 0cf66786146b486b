#pragma once

#include "engine/physics/Physics.h"
#include "engine/script/PatchSlot.h"
#include "monsters/Monster.h"

namespace Tamble {

// A monster that feels the walls it runs into: a contact with a wall facing along x tells its tree
// through the variable "perform", which its tree answers with its own branch.
class CheckWallAvatar : public CheckCollision {
public:
    static constexpr const char* kPerformVariable = "perform";

    bool BNeedCalcReflect() const override {
        TAMBLE_PATCH(bool, "Tamble.CheckWallAvatar.BNeedCalcReflect", this);
        return bNeedCalcReflect;
    }
    void SetBNeedCalcReflect(bool v) override {
        TAMBLE_PATCH(void, "Tamble.CheckWallAvatar.SetBNeedCalcReflect", this, v);
        bNeedCalcReflect = v;
    }
    void OnCheckCollision(const engine::Collision& collision) override;
};

}  // namespace Tamble
