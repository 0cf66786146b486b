#pragma once

#include "engine/script/PatchSlot.h"
#include "framework/gameplay/avatar/AvatarData.h"

namespace Tamble {

class Game;

// The record of a lit bomb.
class BombData : public StoredStatsAvatarData {
public:
    // Attack from InitAttack with the current record's talents.
    BombData();
    explicit BombData(const Game* game);

    // Base 300 plus the effect of the unlocked bomb-damage talent level.
    void InitAttack(const Game* game);
    int32_t damageType() const override {
        TAMBLE_PATCH(int32_t, "Tamble.BombData.damageType", this);
        return 2;
    }  // bomb

    static constexpr int32_t kBaseAttack = 300;
    static constexpr int32_t kAttrNodeBombDamage = 104;  // ATTR_NODE_TYPE_BOMB_DAMAGE
};

}  // namespace Tamble
